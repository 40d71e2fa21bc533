/*
 * Opens a client on the first request, caches it, and tries again on each later request while it
 * is missing or gone, under one mutex.
 */
#include "JackSession.h"

#include "JackClient.h"

JackSession::JackSession(std::string clientName, bool inputOnly)
    : clientName_(std::move(clientName)), inputOnly_(inputOnly) {}

std::shared_ptr<JackClient> JackSession::client() {
    // Held during the opening too, so that two ports asking at once cannot end up on separate
    // clients.
    std::lock_guard lock(mutex_);
    if (current_ && !current_->gone())
        return current_;
    auto fresh = JackClient::Open(clientName_, inputOnly_);
    reached_.store(fresh != nullptr, std::memory_order_relaxed);
    if (!fresh)
        return nullptr; // the dead client stays current, so that nothing closes it
    // A handler set before there was a client reaches it here.
    fresh->setPortsChangedHandler(portsChanged_);
    current_ = std::move(fresh);
    return current_;
}

std::string JackSession::clientName() {
    auto live = client();
    return live ? live->name() : std::string();
}

void JackSession::setPortsChangedHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    portsChanged_ = std::move(handler);
    if (current_)
        current_->setPortsChangedHandler(portsChanged_);
}
