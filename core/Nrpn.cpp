#include "Nrpn.h"

#include "core/MidiChannel.h"

namespace Nrpn {

int WireValue(int position, int itemCount) {
    return itemCount == 2 ? position * 127 : position;
}

std::array<ShortMessage, 3> Encode(int channelIndex, int msb, int lsb, int value) {
    const auto status = static_cast<std::uint8_t>(0xB0 + ChannelIndex(channelIndex));
    return {{{status, ControllerMsb, static_cast<std::uint8_t>(msb)},
             {status, ControllerLsb, static_cast<std::uint8_t>(lsb)},
             {status, ControllerDataEntry, static_cast<std::uint8_t>(value)}}};
}

std::optional<Decoder::Change> Decoder::Feed(std::uint8_t status, std::uint8_t data1,
                                             std::uint8_t data2, bool followValues) {
    if ((status & 0xF0) != 0xB0)
        return std::nullopt;
    switch (data1) {
    case ControllerMsb:
        rxNrpnMsb = data2;
        msbKnown_ = true;
        break;
    case ControllerLsb:
        rxNrpnLsb = data2;
        lsbKnown_ = true;
        break;
    case ControllerDataEntry:
        if (followValues && msbKnown_ && lsbKnown_)
            return Change{rxNrpnMsb, rxNrpnLsb, data2};
        break;
    default:
        break;
    }
    return std::nullopt;
}

void Decoder::Forget() {
    msbKnown_ = false;
    lsbKnown_ = false;
}

} // namespace Nrpn
