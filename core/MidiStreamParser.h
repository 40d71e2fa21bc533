#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Cuts a raw MIDI byte stream into complete messages. Bytes may come in pieces of any size:
// a piece may hold several messages, or only the start, middle or end of one (a long
// exclusive message usually spans many pieces).
//
// - Channel messages get their data lengths; running status is honoured.
// - System common messages F1, F2, F3 and F6 get theirs; F4 and F5 are undefined and dropped.
// - Real-time bytes (F8-FF) come out at once as one-byte messages, even in the middle of
//   another message, which they do not disturb.
// - A system-exclusive message comes out whole, F0 to F7. Any other status byte ends an
//   unfinished one: what came of it is dropped and that byte starts the next message.
//   A message longer than the bound is dropped whole, so memory stays bounded.
// - Data bytes with no status to belong to are dropped.
class MidiStreamParser {
public:
    using Sink = std::function<void(const unsigned char* bytes, std::size_t count)>;

    static constexpr std::size_t DefaultMaxSysex = 65536;

    // maxSysex: the longest system-exclusive message passed on, F0 and F7 included.
    explicit MidiStreamParser(Sink sink, std::size_t maxSysex = DefaultMaxSysex);

    void feed(const unsigned char* bytes, std::size_t count);
    // Forgets any message in progress and the running status.
    void reset();

private:
    void dataByte(unsigned char byte);
    void statusByte(unsigned char byte);
    void sysexByte(unsigned char byte);

    Sink sink_;
    std::size_t maxSysex_;

    unsigned char status_ = 0; // status of the message being collected; 0 for none
    unsigned char data_[2] = {};
    std::size_t have_ = 0; // data bytes collected for status_
    std::size_t need_ = 0; // data bytes status_ takes

    bool inSysex_ = false;
    bool sysexTooLong_ = false; // still inside the message, but no longer collecting it
    std::vector<unsigned char> sysex_;
};
