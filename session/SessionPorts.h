#pragma once

#include "midi/TMyMidiEvent.h"

#include <cstdint>
#include <optional>

// How one editing session reaches the world: short messages out, received messages in, and
// the time. The program binds them to its MIDI ports (session/MidiPorts); a plugin binds them
// to its host's event buffers and clock. Nothing else of the outside is seen by the session.
namespace SessionPorts {

// One short message (a status byte and up to two data bytes) to the instruments. Throws
// when it cannot go (the port's error text).
class Output {
public:
    virtual ~Output() = default;
    virtual void SendShort(int status, int data1, int data2) = 0;
};

// The messages received from the instruments, in the order they came.
class Input {
public:
    virtual ~Input() = default;
    // How many wait now.
    virtual int Waiting() const = 0;
    // The oldest waiting one; none when the queue is empty.
    virtual std::optional<TMyMidiEvent> Take() = 0;
    // How many were lost on the way in since the input was opened.
    virtual std::uint64_t Dropped() const = 0;
};

// Milliseconds from a fixed start; only differences are used.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMs() const = 0;
};

} // namespace SessionPorts
