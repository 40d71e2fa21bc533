#pragma once

#include "Nrpn.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Turns the MIDI messages that go out and come in into the lines the MIDI monitor lists:
// the bytes of each line and what they mean.
//
// An NRPN sequence (controllers 99, 98, then 6) becomes one line naming the parameter, so
// its three messages are held back until the data entry arrives. Each direction and channel
// has its own sequence in progress: messages of other channels may come in between. Any
// other message on that channel and direction ends a sequence without its data entry; what
// was held comes out first, as a line of its own. The address in force is kept per channel
// by the same rule reception follows (Nrpn::ChannelAddresses), one set for each direction.
// What the hardware controller sends addresses no parameter: each of its messages is a line of
// its own, named as it is ("Controller 74 = 10, ch 4").
namespace MonitorDecoder {

// Out to the instruments, In from them, or in from the hardware controller.
enum class Direction { Out, In, Controller };

struct Line {
    std::vector<std::uint8_t> bytes;
    QString meaning;
};

// The meaning of one message taken alone (no sequence in progress).
QString Describe(const std::uint8_t* bytes, std::size_t count);

// "ER-1 Synth 1 pitch" for the field at that address; empty for an address of no field.
QString ParameterName(int msb, int lsb);

class Decoder {
public:
    // Appends to `out` the lines this message completes: none while an NRPN sequence is being
    // collected, otherwise one or two.
    void Feed(Direction direction, const std::uint8_t* bytes, std::size_t count,
              std::vector<Line>& out);
    // Forgets the sequences in progress and the addresses in force.
    void Reset();

private:
    using Address = Nrpn::ChannelAddresses::Address;
    static void flushHeld(std::vector<std::uint8_t>& held, const Address& address, int channel,
                          std::vector<Line>& out);

    std::array<Nrpn::ChannelAddresses, 2> addresses_{};
    // Messages of the sequence being collected, per direction and channel.
    std::array<std::array<std::vector<std::uint8_t>, 16>, 2> held_{};
};

} // namespace MonitorDecoder
