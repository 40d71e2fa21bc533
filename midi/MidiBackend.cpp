/*
 * Opens a device by name for backends that can only open by index, looking the index up afresh on
 * each call.
 */
#include "MidiBackend.h"

namespace {
// The index listed under `name` now, or -1.
template <class Backend> int indexOf(Backend& backend, const std::string& name) {
    if (name.empty())
        return -1;
    // Asked before any name: RtPort, for one, refreshes in portCount() the list portName() reads.
    const int count = backend.portCount();
    for (int i = 0; i < count; ++i)
        if (backend.portName(i) == name)
            return i;
    return -1;
}
} // namespace

bool IMidiOutBackend::openByName(const std::string& name) {
    const int index = indexOf(*this, name);
    return index >= 0 && open(index);
}

bool IMidiInBackend::openByName(const std::string& name, Callback callback) {
    const int index = indexOf(*this, name);
    return index >= 0 && open(index, std::move(callback));
}
