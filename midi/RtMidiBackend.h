#pragma once

#include "MidiBackend.h"

#include <rtmidi/RtMidi.h>

// The ports of one RtMidi API (ALSA, JACK, CoreMIDI or WinMM).
class RtMidiSystem : public IMidiSystem {
public:
    explicit RtMidiSystem(RtMidi::Api api);
    std::unique_ptr<IMidiOutBackend> makeOutput() override;
    std::unique_ptr<IMidiInBackend> makeInput() override;
    std::string name() const override;

private:
    RtMidi::Api api_;
};

// A system with no ports, for a machine where no MIDI API initialises.
class NullMidiSystem : public IMidiSystem {
public:
    std::unique_ptr<IMidiOutBackend> makeOutput() override;
    std::unique_ptr<IMidiInBackend> makeInput() override;
    std::string name() const override { return "none"; }
};
