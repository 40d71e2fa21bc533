#pragma once

#include "midi/TMyMidiEvent.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace MonitorTap {

// The bytes of a received event, as they came over the cable, handed to `tap`.
inline void Received(const TMyMidiEvent& event,
                     const std::function<void(const std::uint8_t*, std::size_t)>& tap) {
    if (!event.Sysex.empty()) {
        tap(event.Sysex.data(), event.Sysex.size());
        return;
    }
    const std::uint8_t status = event.MidiMessage;
    std::size_t data = 0;
    if (status >= 0x80 && status < 0xF0)
        data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    else if (status == 0xF1 || status == 0xF3)
        data = 1;
    else if (status == 0xF2)
        data = 2;
    const std::uint8_t bytes[3] = {status, event.Data1, event.Data2};
    tap(bytes, 1 + data);
}

} // namespace MonitorTap
