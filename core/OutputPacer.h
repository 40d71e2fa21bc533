#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// Paces short MIDI messages to what a DIN MIDI cable carries.
//
// The output is modelled as a wire that takes WireTimePerByte for every byte; a message goes
// out when the wire is free. The time per byte is a little above the cable's 320 us, so that
// no 100 ms window carries more than MaxBytesPerWindow bytes and no second more than 3,125
// bytes, whatever the sizes of the messages.
//
// Messages wait in two lines. NRPN sequences (controllers 99, 98 and 6 on one channel, offered
// one after the other) wait as a whole, and a newer value of a parameter that still waits
// replaces the waiting one in its place. Every other message waits in order in the second
// line, which goes first: so a note waits at most for the sequence on the wire, and is never
// dropped. Clock and time are the caller's: the pacer reads no clock.
//
// With pacing off every message is due at once, in the order offered.
class OutputPacer {
public:
    using Time = std::chrono::microseconds;
    static constexpr Time WireTimePerByte{328};
    static constexpr Time Window{100'000};
    static constexpr int MaxBytesPerWindow = 313;
    static constexpr int BytesPerSecond = 3125;

    struct Message {
        std::uint8_t status, data1, data2;
        bool operator==(const Message&) const = default;
    };

    void SetPaced(bool paced);
    bool Paced() const { return paced_; }

    // Takes a message offered at `now`. Whatever may go out by then is appended to `due`,
    // in the order it goes out.
    void Offer(const Message& message, Time now, std::vector<Message>& due);
    // Appends to `due` what may go out by `now`. Called between offers: the start of an NRPN
    // sequence still waiting for the rest then goes out as plain messages.
    void Take(Time now, std::vector<Message>& due);
    // When the next waiting message may go out (0 for at once); nothing when none waits.
    std::optional<Time> NextDue() const;
    bool Waiting() const { return !plain_.empty() || !sequences_.empty() || !collecting_.empty(); }
    // Drops everything waiting (the port failed).
    void Clear();

private:
    struct Sequence {
        std::uint8_t status;
        std::uint8_t msb, lsb, value;
    };
    void collect(const Message& message);
    void endCollecting();
    bool wireFree(Time now) const { return !busyUntil_ || *busyUntil_ <= now; }
    void send(Time now, std::vector<Message>& due);
    void put(const Message& message, Time now, std::vector<Message>& due);

    bool paced_ = false;
    std::optional<Time> busyUntil_;   // the wire carries what went out until then
    std::vector<Message> collecting_; // the start of an NRPN sequence being offered
    std::deque<Message> plain_;
    std::deque<Sequence> sequences_;
};
