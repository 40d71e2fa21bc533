#pragma once

#include "MidiBackend.h"
#include "core/DeviceNames.h"

#include <functional>
#include <memory>
#include <string>

class JackSession;

// MIDI over JACK through libjack itself. Both ports share one client, the program's own
// (DeviceNames::OwnClient) unless another name is given.
class JackMidiSystem : public IMidiSystem {
public:
    static constexpr const char* NoServer = "no JACK server running";

    explicit JackMidiSystem(std::string clientName = DeviceNames::OwnClient);
    std::unique_ptr<IMidiOutBackend> makeOutput() override;
    std::unique_ptr<IMidiInBackend> makeInput() override;
    // On a client of its own, "<client> controller", with only an "in" port: its messages
    // never share a ring or a receiver with the instruments'.
    std::unique_ptr<IMidiInBackend> makeControllerInput() override;
    std::string name() const override { return "jack"; }
    std::string displayName() const override { return "JACK"; }
    bool offersVirtualPorts() const override { return true; }
    bool watchPorts(std::function<void()> changed) override;
    bool reachable() override;
    // NoServer while none was found when last looked for.
    std::string trouble() const override;

    // Called on JACK's notification thread when the list of ports may have changed; see
    // JackClient::setPortsChangedHandler.
    void setPortsChangedHandler(std::function<void()> handler);
    // The name the server gave the program's client, which differs from the one asked for
    // when another client has it; empty when no server runs.
    std::string clientName();

    // True when a JACK server runs here; fills the number of ports of other clients.
    static bool probe(unsigned& ports);

private:
    std::shared_ptr<JackSession> session_;
    std::shared_ptr<JackSession> controllerSession_;
};
