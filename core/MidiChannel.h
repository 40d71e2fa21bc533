#pragma once

// The channel index a message goes out on: 0 to 15 as chosen; anything else (a channel box
// without a selection) is the first channel.
inline int ChannelIndex(int channel) {
    return channel >= 0 && channel <= 15 ? channel : 0;
}
