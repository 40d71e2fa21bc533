/*
 * Opens, feeds and closes the program's JACK MIDI ports through a client that the session hands
 * out. Opening first closes what was open, then attach() fetches the current client and keeps it
 * in client_. connected_ or virtual_ is set only once that has worked, and these two tell whether
 * a backend is open. Since client_ outlives its server, gone() can still report the loss.
 */
#include "JackBackends.h"

#include "JackClient.h"
#include "JackSession.h"
#include "core/Errors.h"

#include <stdexcept>

JackPortList::JackPortList(std::shared_ptr<JackSession> session, unsigned long flags)
    : session_(std::move(session)), flags_(flags) {}

int JackPortList::count() {
    // With no server the devices listed before stay known, to be found again later.
    if (auto client = session_->client())
        names_ = client->otherPorts(flags_);
    else
        return 0;
    return static_cast<int>(names_.size());
}

// An index outside the list gives an empty name, which openByName turns down.
std::string JackPortList::name(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < names_.size() ? names_[index]
                                                                         : std::string();
}

std::string JackPortList::nameToOpen(int index) {
    // A list already there is not read again, so the index still means the name the caller saw at
    // it.
    if (names_.empty())
        count();
    return name(index);
}

bool JackPortList::gone() const {
    return client_ && client_->gone();
}

std::shared_ptr<JackClient> JackPortList::attach() {
    auto client = session_->client();
    if (client)
        client_ = client;
    return client;
}

JackOutBackend::JackOutBackend(std::shared_ptr<JackSession> session)
    : JackPortList(std::move(session), JackPortIsInput) {}

JackOutBackend::~JackOutBackend() {
    close();
}

bool JackOutBackend::openByName(const std::string& port) {
    // Must come before attach(), which may replace client_: the old connection has to be undone on
    // the client it was made on.
    close();
    const auto client = port.empty() ? nullptr : attach();
    if (!client || !client->connect(client->outPortName(), port))
        return false;
    connected_ = port;
    return true;
}

bool JackOutBackend::openVirtual() {
    close();
    if (!attach())
        return false;
    virtual_ = true;
    return true;
}

void JackOutBackend::close() {
    if (client_ && !connected_.empty())
        client_->disconnect(client_->outPortName(), connected_);
    // Cleared even when the server has gone and nothing could be disconnected; from here on
    // lostConnection() is false.
    connected_.clear();
    virtual_ = false;
}

void JackOutBackend::send(const unsigned char* bytes, std::size_t count) {
    if (gone())
        throw std::runtime_error(MidiText::ServerGone);
    // This also catches a null client_, for which gone() is false.
    if (connected_.empty() && !virtual_)
        throw std::runtime_error(MidiText::NoOutputOpen);
    if (!client_->queue(bytes, count))
        throw std::runtime_error(MidiText::NotAccepting);
}

JackInBackend::JackInBackend(std::shared_ptr<JackSession> session)
    : JackPortList(std::move(session), JackPortIsOutput) {}

JackInBackend::~JackInBackend() {
    close();
}

bool JackInBackend::openByName(const std::string& port, Callback callback) {
    close();
    const auto client = port.empty() ? nullptr : attach();
    if (!client)
        return false;
    // Set before connecting, because the client drops what arrives while it has no receiver.
    client->setReceiver(std::move(callback), losses_);
    if (!client->connect(port, client->inPortName())) {
        client->setReceiver(nullptr);
        return false;
    }
    connected_ = port;
    return true;
}

bool JackInBackend::openVirtual(Callback callback) {
    close();
    const auto client = attach();
    if (!client)
        return false;
    client->setReceiver(std::move(callback), losses_);
    virtual_ = true;
    return true;
}

void JackInBackend::close() {
    virtual_ = false;
    if (!client_)
        return;
    // First the receiver: once it is unset, the process thread no longer calls it.
    client_->setReceiver(nullptr);
    if (!connected_.empty())
        client_->disconnect(connected_, client_->inPortName());
    connected_.clear();
}
