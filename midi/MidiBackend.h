#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The operating system's MIDI service as the ports see it. One implementation talks to
// RtMidi, another keeps everything in memory for tests.
class IMidiOutBackend {
public:
    virtual ~IMidiOutBackend() = default;
    virtual int portCount() = 0;
    virtual std::string portName(int index) = 0;
    // Returns false when the port cannot be opened; never throws for that.
    virtual bool open(int index) = 0;
    // Opens the device listed under that name now, whatever its index; false when none is.
    virtual bool openByName(const std::string& name);
    // Leaves the program's own port open and unconnected, for other programs to connect to;
    // false where the system has no such ports.
    virtual bool openVirtual() { return false; }
    virtual void close() = 0;
    // Throws std::runtime_error with the system's text when the system refuses the message.
    virtual void send(const unsigned char* bytes, std::size_t count) = 0;
    // True while the port is open on a connection whose server has since gone: it reaches
    // nothing until it is opened again.
    virtual bool lost() const { return false; }
};

class IMidiInBackend {
public:
    // Called on the driver's thread for every complete message received.
    using Callback = std::function<void(double seconds, const unsigned char* bytes, std::size_t n)>;
    // Called on the driver's thread, in stream order, when messages were lost before the
    // next one reached the callback (the driver's own buffer was full).
    using Losses = std::function<void(std::size_t lost)>;

    virtual ~IMidiInBackend() = default;
    virtual int portCount() = 0;
    virtual std::string portName(int index) = 0;
    // Returns false when the port cannot be opened. After close() returns, the callback
    // is never called again.
    virtual bool open(int index, Callback callback) = 0;
    virtual bool openByName(const std::string& name, Callback callback);
    virtual bool openVirtual(Callback) { return false; }
    virtual void close() = 0;
    // As IMidiOutBackend::lost.
    virtual bool lost() const { return false; }

    // Who hears of messages the driver lost; taken by the ports opened after this call.
    void setLossHandler(Losses losses) { losses_ = std::move(losses); }

protected:
    Losses losses_;
};

class IMidiSystem {
public:
    virtual ~IMidiSystem() = default;
    virtual std::unique_ptr<IMidiOutBackend> makeOutput() = 0;
    virtual std::unique_ptr<IMidiInBackend> makeInput() = 0;
    // The port for a hardware controller, which lists the same devices as makeInput's.
    virtual std::unique_ptr<IMidiInBackend> makeControllerInput() { return makeInput(); }
    virtual std::string name() const = 0;
    // The name shown to the user ("ALSA", "JACK").
    virtual std::string displayName() const { return name(); }
    // True where the program can offer its own ports to other programs (openVirtual).
    virtual bool offersVirtualPorts() const { return false; }
    // Why the system offers no ports at all; empty for a working system.
    virtual std::string trouble() const { return {}; }

    // Has `changed` called, on any thread, whenever the lists of ports may have changed;
    // null stops it, and once that call returns `changed` is not called again. False when
    // the system does not tell, so that its lists must be polled.
    virtual bool watchPorts(std::function<void()> changed) {
        (void)changed;
        return false;
    }
    // False while the system cannot be asked at all (its server has gone): its lists then
    // say nothing about which devices are there.
    virtual bool reachable() { return true; }
};

// What CreateDefaultMidiSystem chose, and a warning for the user when the choice asked for
// could not be followed.
struct MidiSystemChoice {
    std::unique_ptr<IMidiSystem> system;
    std::string warning;
    // The name to pass as `inUseBefore` at the next start; empty when no system works.
    std::string toKeep;
};

// The MIDI system the program uses: MORVISH_MIDI_API picks one by name (letter case
// ignored), otherwise `inUseBefore` (the name() of the system the program ran on last) when it
// works here, otherwise the first compiled RtMidi API with ports, else the first that
// initialises, else JACK. JACK is taken by name even while no server runs: its ports join the
// server once one starts. Never null: with no system at all, a system without ports is
// returned, whose trouble() says why. An unknown name gives a warning listing the valid ones,
// and the automatic choice.
MidiSystemChoice ChooseMidiSystem(const std::string& inUseBefore);
std::unique_ptr<IMidiSystem> CreateDefaultMidiSystem();
