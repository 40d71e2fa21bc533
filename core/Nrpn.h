#pragma once

#include <array>
#include <cstdint>
#include <optional>

// NRPN sequences as the instruments speak them: controller 99 (address MSB), 98 (address
// LSB), then 6 (data entry) with the value, all on one channel.
namespace Nrpn {

inline constexpr int ControllerMsb = 99;
inline constexpr int ControllerLsb = 98;
inline constexpr int ControllerDataEntry = 6;

struct ShortMessage {
    std::uint8_t status, data1, data2;
    bool operator==(const ShortMessage&) const = default;
};

// The value that goes out for a field showing entry `position` of a list of `itemCount`
// entries: two-entry (off/on) lists send 0 or 127.
int WireValue(int position, int itemCount);

// The three messages for one parameter. A channel index outside 0..15 sends on index 0.
std::array<ShortMessage, 3> Encode(int channelIndex, int msb, int lsb, int value);

// The NRPN address in force on each of the 16 channels, as MIDI keeps it: controller 99
// sets the MSB and 98 the LSB of the channel it came on, and a data entry goes to the address
// of its own channel. Two instruments that share a cable thus never use each other's address.
// A half is Unknown until its controller has been seen (or again after Forget).
class ChannelAddresses {
public:
    static constexpr int Unknown = -1;
    struct Address {
        int msb = Unknown;
        int lsb = Unknown;
        bool known() const { return msb != Unknown && lsb != Unknown; }
        bool operator==(const Address&) const = default;
    };

    ChannelAddresses() = default; // every half Unknown
    // Every channel starts at `start`.
    explicit ChannelAddresses(Address start);

    // Takes controller `number` = `value` on `channel` (0..15); true when it was an address
    // half (99 or 98).
    bool Take(int channel, int number, int value);
    const Address& At(int channel) const;
    // Every half of every channel becomes Unknown.
    void Forget();

private:
    std::array<Address, 16> addresses_{};
};

// Follows received controller changes and reports each data entry with the address in
// force on its channel. Every channel starts at 0:0; the addresses are forgotten only when
// messages were lost (Forget).
class Decoder {
public:
    struct Change {
        int msb, lsb, value;
    };
    // `followValues` is the "Continuous Update" switch: the address is tracked either way.
    std::optional<Change> Feed(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                               bool followValues);
    // Messages were lost, among them perhaps an address half: no data entry is reported on a
    // channel until both halves have been received on it again.
    void Forget();

    // The address in force on channel index `channel` (0..15); a half is
    // ChannelAddresses::Unknown after a loss until it is received again.
    const ChannelAddresses::Address& Address(int channel) const { return addresses_.At(channel); }

private:
    ChannelAddresses addresses_{{0, 0}};
};

} // namespace Nrpn
