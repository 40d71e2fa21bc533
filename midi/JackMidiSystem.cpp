/*
 * Keeps one JACK client per session and replaces it once its server has gone. Name queries and
 * reachable() go through JackSession::client(), which opens a client on demand under the session's
 * mutex, while trouble() only reads what the last attempt found. The instruments' input and output
 * share one session; the controller input has a second.
 */
#include "JackMidiSystem.h"

#include "JackBackends.h"
#include "JackClient.h"
#include "LibraryMessages.h"

JackSession::JackSession(std::string clientName, bool inputOnly)
    : clientName_(std::move(clientName)), inputOnly_(inputOnly) {}

std::shared_ptr<JackClient> JackSession::client() {
    std::lock_guard lock(mutex_);
    if (current_ && !current_->gone())
        return current_;
    auto fresh = JackClient::Open(clientName_, inputOnly_);
    // Changes only when an open is tried, so after the server goes trouble() stays empty until the
    // next client() call finds none.
    reached_.store(fresh != nullptr, std::memory_order_relaxed);
    if (!fresh)
        return nullptr; // the dead client stays current, so that nothing closes it
    fresh->setPortsChangedHandler(portsChanged_);
    current_ = std::move(fresh);
    return current_;
}

std::string JackSession::clientName() {
    // No lock is taken here: client() locks mutex_ itself, and a std::mutex cannot be locked twice
    // by one thread.
    auto live = client();
    return live ? live->name() : std::string();
}

void JackSession::setPortsChangedHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    portsChanged_ = std::move(handler);
    if (current_)
        current_->setPortsChangedHandler(portsChanged_);
}

JackMidiSystem::JackMidiSystem(std::string clientName)
    : session_(std::make_shared<JackSession>(clientName)),
      controllerSession_(std::make_shared<JackSession>(clientName + " controller", true)) {
    RouteLibraryMessages();
}

std::unique_ptr<IMidiOutBackend> JackMidiSystem::makeOutput() {
    return std::make_unique<JackOutBackend>(session_);
}

std::unique_ptr<IMidiInBackend> JackMidiSystem::makeInput() {
    return std::make_unique<JackInBackend>(session_);
}

std::unique_ptr<IMidiInBackend> JackMidiSystem::makeControllerInput() {
    return std::make_unique<JackInBackend>(controllerSession_);
}

void JackMidiSystem::setPortsChangedHandler(std::function<void()> handler) {
    // Only the instruments' session gets the handler, not the controller's.
    session_->setPortsChangedHandler(std::move(handler));
}

bool JackMidiSystem::watchPorts(std::function<void()> changed) {
    session_->setPortsChangedHandler(std::move(changed));
    return true;
}

bool JackMidiSystem::reachable() {
    return session_->client() != nullptr;
}

std::string JackMidiSystem::trouble() const {
    return session_->reached() ? std::string() : std::string(NoServer);
}

bool JackMidiSystem::probe(unsigned& ports) {
    auto client = JackClient::Open(DeviceNames::OwnClient);
    if (!client)
        return false;
    // Others' 2 input and 3 output ports give 5; the temporary client is let go on return.
    ports = static_cast<unsigned>(client->otherPorts(JackPortIsInput).size() +
                                  client->otherPorts(JackPortIsOutput).size());
    return true;
}
