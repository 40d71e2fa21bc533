#pragma once

#include "session/SessionPorts.h"

class TMIDIappUtil;
class TMidiInput;

// The session's ports bound to the program's MIDI system (JACK on libjack, RtMidi, or the
// in-memory one of the tests), through the port objects the window opens. Output goes through
// the engine's send, and so through the DIN pacer when there is one.
namespace MidiPorts {

class Output : public SessionPorts::Output {
public:
    explicit Output(TMIDIappUtil& engine) : engine_(engine) {}
    void SendShort(int status, int data1, int data2) override;

private:
    TMIDIappUtil& engine_;
};

class Input : public SessionPorts::Input {
public:
    explicit Input(TMidiInput& port) : port_(port) {}
    int Waiting() const override;
    std::optional<TMyMidiEvent> Take() override;
    std::uint64_t Dropped() const override;

private:
    TMidiInput& port_;
};

// The steady clock of the machine.
class SteadyClock : public SessionPorts::Clock {
public:
    std::int64_t NowMs() const override;
};

} // namespace MidiPorts
