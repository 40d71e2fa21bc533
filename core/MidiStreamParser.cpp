#include "MidiStreamParser.h"

#include <utility>

namespace {

constexpr unsigned char SysexStart = 0xF0;
constexpr unsigned char SysexEnd = 0xF7;
constexpr unsigned char FirstRealTime = 0xF8;

// Data bytes following a status byte; -1 for status bytes that start no message.
int dataLength(unsigned char status) {
    switch (status & 0xF0) {
    case 0xC0: // program change
    case 0xD0: // channel pressure
        return 1;
    case 0xF0:
        break;
    default: // note off/on, key pressure, control change, pitch bend
        return 2;
    }
    switch (status) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 1;
    case 0xF2: // song position
        return 2;
    case 0xF6: // tune request
        return 0;
    default: // F4, F5: undefined
        return -1;
    }
}

} // namespace

MidiStreamParser::MidiStreamParser(Sink sink, std::size_t maxSysex)
    : sink_(std::move(sink)), maxSysex_(maxSysex < 2 ? 2 : maxSysex) {
    // Most exclusive messages fit without growing while the stream runs.
    sysex_.reserve(maxSysex_ < 4096 ? maxSysex_ : 4096);
}

void MidiStreamParser::reset() {
    status_ = 0;
    have_ = need_ = 0;
    inSysex_ = sysexTooLong_ = false;
    sysex_.clear();
}

void MidiStreamParser::feed(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char byte = bytes[i];
        if (byte >= FirstRealTime)
            sink_(&byte, 1);
        else if (inSysex_ && byte < 0x80)
            sysexByte(byte);
        else if (byte < 0x80)
            dataByte(byte);
        else
            statusByte(byte);
    }
}

void MidiStreamParser::sysexByte(unsigned char byte) {
    if (sysexTooLong_)
        return;
    // Room must stay for this byte and the closing F7.
    if (sysex_.size() + 2 > maxSysex_) {
        sysexTooLong_ = true;
        sysex_.clear();
        return;
    }
    sysex_.push_back(byte);
}

void MidiStreamParser::statusByte(unsigned char byte) {
    // Any status byte ends an exclusive message: only F7 ends it well.
    const bool finishesSysex = inSysex_ && byte == SysexEnd;
    if (finishesSysex && !sysexTooLong_) {
        sysex_.push_back(SysexEnd);
        sink_(sysex_.data(), sysex_.size());
    }
    inSysex_ = sysexTooLong_ = false;
    sysex_.clear();
    // System messages cancel running status; a channel status replaces it below.
    status_ = 0;
    have_ = need_ = 0;

    if (byte == SysexStart) {
        inSysex_ = true;
        sysex_.push_back(SysexStart);
        return;
    }
    const int length = dataLength(byte);
    if (length < 0)
        return; // a stray F7, F4 or F5
    if (length == 0) {
        sink_(&byte, 1);
        return;
    }
    status_ = byte;
    need_ = static_cast<std::size_t>(length);
}

void MidiStreamParser::dataByte(unsigned char byte) {
    if (status_ == 0)
        return;
    data_[have_++] = byte;
    if (have_ < need_)
        return;
    const unsigned char message[3] = {status_, data_[0], data_[1]};
    sink_(message, 1 + need_);
    have_ = 0;
    // Running status holds for channel messages only.
    if (status_ >= 0xF0)
        status_ = 0;
}
