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

// Follows received controller changes and reports each data entry with the address in
// force. The address is kept across channels; it starts at 0:0 and is forgotten only when
// messages were lost (Forget).
class Decoder {
public:
    struct Change {
        int msb, lsb, value;
    };
    // `followValues` is the "Continuous Update" switch: the address is tracked either way.
    std::optional<Change> Feed(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                               bool followValues);
    // Messages were lost, among them perhaps an address half: no data entry is reported
    // until both halves have been received again.
    void Forget();

    std::uint8_t rxNrpnMsb = 0;
    std::uint8_t rxNrpnLsb = 0;

private:
    bool msbKnown_ = true;
    bool lsbKnown_ = true;
};

} // namespace Nrpn
