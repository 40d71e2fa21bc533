/*
 * Forwards sends, reads and the dropped count to the MIDI objects held by reference, which must
 * outlive these wrappers, and supplies the time in milliseconds.
 */
#include "session/MidiPorts.h"

#include "midi/TMIDIappUtil.h"
#include "midi/TMidiInput.h"

#include <chrono>

namespace MidiPorts {

void Output::SendShort(int status, int data1, int data2) {
    engine_.SendShort(status, data1, data2);
}

int Input::Waiting() const {
    return port_.MessageCount();
}

std::optional<TMyMidiEvent> Input::Take() {
    return port_.GetMidiEvent();
}

std::uint64_t Input::Dropped() const {
    return port_.DroppedCount();
}

std::int64_t SteadyClock::NowMs() const {
    using namespace std::chrono;
    // The clock's starting point is arbitrary, so only differences between readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace MidiPorts
