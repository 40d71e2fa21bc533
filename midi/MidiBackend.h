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
    virtual void close() = 0;
    // Throws std::runtime_error with the system's text when the system refuses the message.
    virtual void send(const unsigned char* bytes, std::size_t count) = 0;
};

class IMidiInBackend {
public:
    // Called on the driver's thread for every complete message received.
    using Callback = std::function<void(double seconds, const unsigned char* bytes, std::size_t n)>;

    virtual ~IMidiInBackend() = default;
    virtual int portCount() = 0;
    virtual std::string portName(int index) = 0;
    // Returns false when the port cannot be opened. After close() returns, the callback
    // is never called again.
    virtual bool open(int index, Callback callback) = 0;
    virtual void close() = 0;
};

class IMidiSystem {
public:
    virtual ~IMidiSystem() = default;
    virtual std::unique_ptr<IMidiOutBackend> makeOutput() = 0;
    virtual std::unique_ptr<IMidiInBackend> makeInput() = 0;
    virtual std::string name() const = 0;
};

// The MIDI system the program uses: MORVISH_MIDI_API picks one by name, otherwise the first
// compiled RtMidi API with ports, else the first that initialises. Never null: with no
// working system at all, a system without ports is returned.
std::unique_ptr<IMidiSystem> CreateDefaultMidiSystem();
