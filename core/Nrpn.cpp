/*
 * Turns one parameter value into the three controller messages that carry it, and turns received
 * controller changes back into values with their addresses. Decoder hands each controller change
 * to ChannelAddresses, which keeps one address per channel, and reports a data entry only when
 * both halves for its channel are known.
 */
#include "Nrpn.h"

#include "core/MidiChannel.h"

#include <cstddef>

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

ChannelAddresses::ChannelAddresses(Address start) {
    addresses_.fill(start);
}

bool ChannelAddresses::Take(int channel, int number, int value) {
    Address& address = addresses_[std::size_t(channel & 0x0F)];
    if (number == ControllerMsb)
        address.msb = value;
    else if (number == ControllerLsb)
        address.lsb = value;
    else
        return false;
    return true;
}

const ChannelAddresses::Address& ChannelAddresses::At(int channel) const {
    return addresses_[std::size_t(channel & 0x0F)];
}

void ChannelAddresses::Forget() {
    // An empty Address has both halves Unknown, not the 0:0 that Decoder starts with.
    addresses_.fill({});
}

std::optional<Decoder::Change> Decoder::Feed(std::uint8_t status, std::uint8_t data1,
                                             std::uint8_t data2, bool followValues) {
    if ((status & 0xF0) != 0xB0)
        return std::nullopt;
    const int channel = status & 0x0F;
    // Take stands first because || stops at the first true operand: address halves are stored even
    // while followValues is off.
    if (addresses_.Take(channel, data1, data2) || data1 != ControllerDataEntry || !followValues)
        return std::nullopt;
    const auto& address = addresses_.At(channel);
    if (!address.known())
        return std::nullopt;
    return Change{address.msb, address.lsb, data2};
}

void Decoder::Forget() {
    addresses_.Forget();
}

} // namespace Nrpn
