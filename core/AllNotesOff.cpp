/*
 * Builds two control changes for each distinct channel.
 */
#include "AllNotesOff.h"

#include "core/MidiChannel.h"

#include <algorithm>

namespace AllNotesOff {

std::vector<Message> Messages(std::span<const int> channels) {
    std::vector<int> done;
    std::vector<Message> out;
    for (int channel : channels) {
        const int index = ChannelIndex(channel);
        // Compared after mapping, so -1 and 0 count as one channel.
        if (std::find(done.begin(), done.end(), index) != done.end())
            continue;
        done.push_back(index);
        // Status carries the channel in its low bits: index 2 gives 0xB2.
        out.push_back({0xB0 + index, AllNotesOffController, 0});
        out.push_back({0xB0 + index, SustainController, 0});
    }
    return out;
}

} // namespace AllNotesOff
