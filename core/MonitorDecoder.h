#pragma once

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
// was held comes out first, as a line of its own.
namespace MonitorDecoder {

enum class Direction { Out, In };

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
    struct ChannelState {
        int msb = -1; // address in force on the channel; -1 until one is set
        int lsb = -1;
        std::vector<std::uint8_t> held; // messages of the sequence being collected
    };
    static void flushHeld(ChannelState& state, int channel, std::vector<Line>& out);

    std::array<std::array<ChannelState, 16>, 2> channels_{};
};

} // namespace MonitorDecoder
