#pragma once

#include "MidiBackend.h"

#include <rtmidi/RtMidi.h>

// The ports of one RtMidi API (ALSA, CoreMIDI or WinMM). JACK is never served this way: its
// ports are JackMidiSystem's, on libjack.
class RtMidiSystem : public IMidiSystem {
public:
    explicit RtMidiSystem(RtMidi::Api api);
    std::unique_ptr<IMidiOutBackend> makeOutput() override;
    std::unique_ptr<IMidiInBackend> makeInput() override;
    std::string name() const override;
    std::string displayName() const override;
    bool offersVirtualPorts() const override;

private:
    RtMidi::Api api_;
};

// A system with no ports, for a machine where no MIDI API initialises.
class NullMidiSystem : public IMidiSystem {
public:
    explicit NullMidiSystem(std::string trouble = "no MIDI system works here")
        : trouble_(std::move(trouble)) {}
    std::unique_ptr<IMidiOutBackend> makeOutput() override;
    std::unique_ptr<IMidiInBackend> makeInput() override;
    std::string name() const override { return "none"; }
    std::string displayName() const override { return "no MIDI system"; }
    std::string trouble() const override { return trouble_; }

private:
    std::string trouble_;
};

// How the user names an API in MORVISH_MIDI_API ("alsa", "jack"), and as the user sees it.
std::string MidiApiDisplayName(RtMidi::Api api);
