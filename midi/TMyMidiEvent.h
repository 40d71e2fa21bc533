#pragma once

#include <cstdint>
#include <vector>

// One received MIDI message as it waits in the input port's queue.
struct TMyMidiEvent {
    std::uint8_t MidiMessage = 0; // status byte; 0xF0 for system exclusive
    std::uint8_t Data1 = 0;       // 0 where the message has fewer bytes
    std::uint8_t Data2 = 0;
    std::uint32_t Time = 0;          // milliseconds since input was started
    std::uint32_t LostBefore = 0;    // messages lost on the way in just before this one
    std::vector<std::uint8_t> Sysex; // the whole system-exclusive message, else empty
};
