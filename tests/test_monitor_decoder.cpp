/*
 * Checks how a stream of MIDI messages becomes readable monitor lines, and that those lines name
 * the same parameters as the decoder used for reception. The first test feeds tables of messages
 * through one decoder and compares the text, covering how address and data-entry messages are
 * gathered into one line and what breaks a sequence off. The second runs two decoders side by side
 * over interleaved channels. Addresses carry over from message to message, so the order within a
 * stream matters.
 */
#include "core/MonitorDecoder.h"
#include "core/Nrpn.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace {

using MonitorDecoder::Direction;
constexpr auto Out = Direction::Out;
constexpr auto In = Direction::In;
constexpr auto Controller = Direction::Controller;

// One whole MIDI message, status byte first. The direction can change its reading: B0 63 03 opens
// an NRPN sequence for In or Out, but is plain "Controller 99 = 3" for Controller.
struct Fed {
    Direction direction;
    std::vector<std::uint8_t> bytes;
};

// Each line as "hex bytes | meaning".
std::vector<std::string> linesOf(const std::vector<Fed>& stream) {
    // Lives for one stream only, so no address left by one case can complete a bare data entry in
    // the next.
    MonitorDecoder::Decoder decoder;
    std::vector<MonitorDecoder::Line> lines;
    // Feed adds to the lines already there, and may add none: the address messages of a sequence
    // are held back until a data entry or a message that breaks it off.
    for (const Fed& m : stream)
        decoder.Feed(m.direction, m.bytes.data(), m.bytes.size(), lines);
    std::vector<std::string> texts;
    for (const auto& line : lines) {
        QStringList hex;
        for (std::uint8_t b : line.bytes)
            hex << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        texts.push_back(
            (hex.join(QLatin1Char(' ')) + QStringLiteral(" | ") + line.meaning).toStdString());
    }
    return texts;
}

} // namespace

// Channels are printed from 1, so status B9 is ch 10. Notes count 60 as C4, which makes 0 C-1 and
// 127 G9. A pitch bend comes low seven bits first, less 8192: 00 40 gives 64 * 128 - 8192 = 0.
TEST(MonitorDecoder, LinesOfMessageStreams) {
    const struct {
        const char* name;
        // Controllers 99 and 98 carry the address, controller 6 the value. For the EA-1 the second
        // address number also tells the part: 2 is osc 2 pitch of part 1, and 34, 32 higher, that
        // of part 2.
        std::vector<Fed> stream;
        // In the order in which lines are finished, not begun: a note on channel 1 in the middle
        // of a channel 10 sequence is expected before that sequence.
        std::vector<std::string> lines;
    } cases[] = {
        {"ER-1 sequence as one line",
         {{Out, {0xB9, 99, 2}}, {Out, {0xB9, 98, 2}}, {Out, {0xB9, 6, 64}}},
         {"B9 63 02 B9 62 02 B9 06 40 | ER-1 Synth 1 pitch = 64, ch 10"}},
        {"EA-1 parts told apart by their address",
         {{Out, {0xB0, 99, 3}},
          {Out, {0xB0, 98, 2}},
          {Out, {0xB0, 6, 1}},
          {Out, {0xB1, 99, 3}},
          {Out, {0xB1, 98, 34}},
          {Out, {0xB1, 6, 127}}},
         {"B0 63 03 B0 62 02 B0 06 01 | EA-1 Part 1 osc 2 pitch = 1, ch 1",
          "B1 63 03 B1 62 22 B1 06 7F | EA-1 Part 2 osc 2 pitch = 127, ch 2"}},
        {"address of no field",
         {{In, {0xB0, 99, 2}}, {In, {0xB0, 98, 120}}, {In, {0xB0, 6, 5}}},
         {"B0 63 02 B0 62 78 B0 06 05 | NRPN 2:120 = 5, ch 1"}},
        {"data entry with no address ever set",
         {{In, {0xB3, 6, 9}}},
         {"B3 06 09 | Data entry = 9 without an NRPN address, ch 4"}},
        {"running data entry keeps the channel's address",
         {{In, {0xB9, 99, 2}}, {In, {0xB9, 98, 2}}, {In, {0xB9, 6, 1}}, {In, {0xB9, 6, 2}}},
         {"B9 63 02 B9 62 02 B9 06 01 | ER-1 Synth 1 pitch = 1, ch 10",
          "B9 06 02 | ER-1 Synth 1 pitch = 2, ch 10 (address kept)"}},
        {"addresses are kept per direction and channel",
         {{Out, {0xB9, 99, 2}},
          {Out, {0xB9, 98, 2}},
          {Out, {0xB9, 6, 1}},
          {In, {0xB9, 6, 3}},
          {Out, {0xB8, 6, 4}}},
         {"B9 63 02 B9 62 02 B9 06 01 | ER-1 Synth 1 pitch = 1, ch 10",
          "B9 06 03 | Data entry = 3 without an NRPN address, ch 10",
          "B8 06 04 | Data entry = 4 without an NRPN address, ch 9"}},
        {"other channels and directions come in between a sequence",
         {{Out, {0xB9, 99, 2}},
          {In, {0xB9, 99, 3}},
          {Out, {0x90, 60, 100}},
          {Out, {0xB9, 98, 2}},
          {Out, {0xB9, 6, 64}}},
         {"90 3C 64 | Note on C4 (60) velocity 100, ch 1",
          "B9 63 02 B9 62 02 B9 06 40 | ER-1 Synth 1 pitch = 64, ch 10"}},
        {"another message on the channel ends a sequence without a value",
         {{Out, {0xB9, 99, 2}}, {Out, {0xB9, 98, 7}}, {Out, {0x89, 36, 0}}},
         {"B9 63 02 B9 62 07 | NRPN address 2:7 without a value, ch 10",
          "89 24 00 | Note off C2 (36) velocity 0, ch 10"}},
        {"a new address starts a new sequence",
         {{Out, {0xB0, 99, 2}}, {Out, {0xB0, 99, 3}}, {Out, {0xB0, 98, 2}}, {Out, {0xB0, 6, 0}}},
         {"B0 63 02 | NRPN address 2:? without a value, ch 1",
          "B0 63 03 B0 62 02 B0 06 00 | EA-1 Part 1 osc 2 pitch = 0, ch 1"}},
        {"notes, with their names",
         {{In, {0x90, 61, 0}}, {Out, {0x80, 0, 64}}, {Out, {0x91, 127, 1}}},
         {"90 3D 00 | Note off C#4 (61) (note on, velocity 0), ch 1",
          "80 00 40 | Note off C-1 (0) velocity 64, ch 1",
          "91 7F 01 | Note on G9 (127) velocity 1, ch 2"}},
        {"all notes off, other controllers by number",
         {{Out, {0xBF, 123, 0}}, {Out, {0xB0, 64, 127}}, {Out, {0xB0, 38, 3}}},
         {"BF 7B 00 | All notes off, ch 16", "B0 40 7F | Controller 64 = 127, ch 1",
          "B0 26 03 | Controller 38 = 3, ch 1"}},
        {"other channel messages",
         {{In, {0xC2, 5}}, {In, {0xD0, 9}}, {In, {0xE0, 0, 0x40}}, {In, {0xE0, 0, 0}}},
         {"C2 05 | Program change 5, ch 3", "D0 09 | Channel pressure 9, ch 1",
          "E0 00 40 | Pitch bend 0, ch 1", "E0 00 00 | Pitch bend -8192, ch 1"}},
        {"sysex by length, system messages leave a sequence whole",
         {{In, {0xB0, 99, 2}},
          {In, {0xF0, 0x42, 0x30, 0xF7}},
          {In, {0xF8}},
          {In, {0xB0, 98, 2}},
          {In, {0xB0, 6, 3}}},
         {"F0 42 30 F7 | System exclusive, 4 bytes", "F8 | Clock",
          "B0 63 02 B0 62 02 B0 06 03 | ER-1 Synth 1 pitch = 3, ch 1"}},
        {"the controller's messages each alone, leaving the instruments' sequence whole",
         {{In, {0xB0, 99, 2}},
          {Controller, {0xB0, 99, 3}},
          {Controller, {0xB0, 98, 8}},
          {Controller, {0xB0, 6, 40}},
          {Controller, {0x90, 60, 100}},
          {In, {0xB0, 98, 2}},
          {In, {0xB0, 6, 3}},
          {Controller, {0xB0, 6, 41}}},
         {"B0 63 03 | Controller 99 = 3, ch 1", "B0 62 08 | Controller 98 = 8, ch 1",
          "B0 06 28 | Controller 6 = 40, ch 1", "90 3C 64 | Note on C4 (60) velocity 100, ch 1",
          "B0 63 02 B0 62 02 B0 06 03 | ER-1 Synth 1 pitch = 3, ch 1",
          "B0 06 29 | Controller 6 = 41, ch 1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linesOf(c.stream), c.lines) << c.name;
}

// The window's reception and the monitor follow the same per-channel address: for every data
// entry of a stream where two instruments interleave, both name the same field.
TEST(MonitorDecoder, AgreesWithReceptionOnInterleavedChannels) {
    using Stream = std::vector<std::vector<std::uint8_t>>;
    // The loop reads m[0] to m[2], so a message here needs three bytes. The first stream ends with
    // two data entries without a new address: if the channels shared one address, B0 06 05 would
    // be taken for the ER-1 field last addressed on channel 10.
    const Stream streams[] = {
        // EA-1 cutoff on channel 1, ER-1 Close Hihat pitch on channel 10, then each again.
        {{0xB0, 99, 3},
         {0xB0, 98, 8},
         {0xB0, 6, 40},
         {0xB9, 99, 2},
         {0xB9, 98, 42},
         {0xB9, 6, 100},
         {0xB0, 6, 5},
         {0xB9, 6, 6}},
        // Sequences on two channels whose halves come in between each other.
        {{0xB0, 99, 3},
         {0xB9, 99, 2},
         {0xB0, 98, 8},
         {0xB9, 98, 42},
         {0xB9, 6, 1},
         {0xB0, 6, 2},
         {0xB1, 99, 3},
         {0xB1, 98, 40},
         {0xB0, 6, 3},
         {0xB1, 6, 4}},
    };
    for (const Stream& stream : streams) {
        Nrpn::Decoder reception;
        MonitorDecoder::Decoder monitor;
        std::vector<QString> received, shown;
        for (const auto& m : stream) {
            if (const auto change = reception.Feed(m[0], m[1], m[2], true))
                received.push_back(MonitorDecoder::ParameterName(change->msb, change->lsb) +
                                   QStringLiteral(" = %1").arg(change->value));
            std::vector<MonitorDecoder::Line> lines;
            monitor.Feed(Direction::In, m.data(), m.size(), lines);
            // Cuts off the channel and what follows it, to match the text built for received:
            // "ER-1 Synth 1 pitch = 2, ch 10 (address kept)" becomes "ER-1 Synth 1 pitch = 2".
            for (const auto& line : lines)
                shown.push_back(line.meaning.section(QStringLiteral(", ch"), 0, 0));
        }
        // Both streams hold four data entries and end on one, so four texts are expected on either
        // side; a sequence reported without a value would show as an extra one.
        EXPECT_EQ(shown, received);
    }
}
