/*
 * Builds the JACK ports on two sessions, one for the instruments and one for the controller, which
 * connect on demand, so constructing the system contacts no server.
 */
#include "JackMidiSystem.h"

#include "JackBackends.h"
#include "JackClient.h"
#include "JackSession.h"
#include "LibraryMessages.h"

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

std::string JackMidiSystem::clientName() {
    return session_->clientName();
}

void JackMidiSystem::setPortsChangedHandler(std::function<void()> handler) {
    session_->setPortsChangedHandler(std::move(handler));
}

bool JackMidiSystem::watchPorts(std::function<void()> changed) {
    session_->setPortsChangedHandler(std::move(changed));
    return true;
}

bool JackMidiSystem::reachable() {
    // May open a client as a side effect, so asking again later joins a server started meanwhile.
    return session_->client() != nullptr;
}

// Reads the flag left by the last search and makes none itself, so the text is empty before the
// first.
std::string JackMidiSystem::trouble() const {
    return session_->reached() ? std::string() : std::string(NoServer);
}

bool JackMidiSystem::probe(unsigned& ports) {
    auto client = JackClient::Open(DeviceNames::OwnClient);
    if (!client)
        return false;
    // A port is either input or output, so none counts twice: 3 inputs and 2 outputs give 5.
    ports = static_cast<unsigned>(client->otherPorts(JackPortIsInput).size() +
                                  client->otherPorts(JackPortIsOutput).size());
    return true;
}
