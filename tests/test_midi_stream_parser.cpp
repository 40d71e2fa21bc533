/*
 * Feeds byte streams to MidiStreamParser and compares the messages it hands to its callback with
 * the expected ones. A table of cases goes through parse(), first in the given pieces and then
 * byte by byte, since the cuts between pieces must not affect the result. Two further tests cover
 * the default length limit and reset(), the latter with a parser kept alive between feeds.
 */
#include "core/MidiStreamParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Case {
    const char* name;
    std::vector<Bytes> pieces; // fed one after another
    std::vector<Bytes> expected;
    // The limit counts the whole message with F0 and F7: at 8, F0, six data bytes and F7 still
    // pass, and a seventh data byte gets the message dropped.
    std::size_t maxSysex = MidiStreamParser::DefaultMaxSysex;
};

// A single parser takes all the pieces, so a message begun in one can end in the next. The
// callback copies each message, so the result does not depend on the parser's buffer.
std::vector<Bytes> parse(const std::vector<Bytes>& pieces, std::size_t maxSysex) {
    std::vector<Bytes> out;
    MidiStreamParser parser(
        [&](const unsigned char* b, std::size_t n) { out.emplace_back(b, b + n); }, maxSysex);
    for (const Bytes& piece : pieces)
        parser.feed(piece.data(), piece.size());
    return out;
}

const std::vector<Case>& cases() {
    // Messages are expected in the order they are completed, so a real-time byte comes out before
    // the message it interrupts: 90 F8 3C FE 40 gives F8, FE, then 90 3C 40.
    static const std::vector<Case> table = {
        {"channel messages of each length",
         {{0x90, 0x3C, 0x40, 0xC1, 0x05, 0xD2, 0x10, 0xE3, 0x00, 0x40, 0xB4, 0x07, 0x64}},
         {{0x90, 0x3C, 0x40}, {0xC1, 0x05}, {0xD2, 0x10}, {0xE3, 0x00, 0x40}, {0xB4, 0x07, 0x64}}},
        {"running status",
         {{0x90, 0x3C, 0x40, 0x3E, 0x41, 0xC0, 0x05, 0x06}},
         {{0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x41}, {0xC0, 0x05}, {0xC0, 0x06}}},
        {"message split over pieces",
         {{0x90}, {0x3C}, {0x40, 0xB0, 0x07}, {0x64}},
         {{0x90, 0x3C, 0x40}, {0xB0, 0x07, 0x64}}},
        {"system common lengths, no running status after them",
         {{0xF1, 0x10, 0xF2, 0x01, 0x02, 0xF3, 0x05, 0x06, 0xF6, 0x07}},
         {{0xF1, 0x10}, {0xF2, 0x01, 0x02}, {0xF3, 0x05}, {0xF6}}},
        {"real-time bytes inside a channel message",
         {{0x90, 0xF8, 0x3C, 0xFE, 0x40, 0xFF}},
         {{0xF8}, {0xFE}, {0x90, 0x3C, 0x40}, {0xFF}}},
        {"real-time bytes inside an exclusive message do not end it",
         {{0xF0, 0x42, 0xF8}, {0x30, 0xFA, 0xF7}},
         {{0xF8}, {0xFA}, {0xF0, 0x42, 0x30, 0xF7}}},
        {"exclusive message split over pieces",
         {{0xF0}, {0x42, 0x30}, {0x00, 0x01}, {0xF7, 0xB0, 0x01, 0x02}},
         {{0xF0, 0x42, 0x30, 0x00, 0x01, 0xF7}, {0xB0, 0x01, 0x02}}},
        {"unfinished exclusive message dropped, reception goes on",
         {{0xF0, 0x42, 0x30, 0x00}, {0xB0, 0x63, 0x02}, {0xB0, 0x62, 0x02}, {0xB0, 0x06, 0x20}},
         {{0xB0, 0x63, 0x02}, {0xB0, 0x62, 0x02}, {0xB0, 0x06, 0x20}}},
        {"unfinished exclusive message ended by a system common message",
         {{0xF0, 0x42, 0xF2, 0x01, 0x02}},
         {{0xF2, 0x01, 0x02}}},
        {"unfinished exclusive message ended by the next one",
         {{0xF0, 0x01, 0x02, 0xF0, 0x03, 0xF7}},
         {{0xF0, 0x03, 0xF7}}},
        {"empty exclusive message", {{0xF0, 0xF7}}, {{0xF0, 0xF7}}},
        {"stray data, stray F7 and undefined F4/F5 dropped",
         {{0x3C, 0x40, 0xF7, 0x01, 0x90, 0x3C, 0x40, 0xF5, 0x3D, 0x41, 0xF4, 0xC0, 0x01}},
         {{0x90, 0x3C, 0x40}, {0xC0, 0x01}}},
        {"exclusive message cancels running status",
         {{0x90, 0x3C, 0x40, 0xF0, 0x01, 0xF7, 0x3D, 0x41}},
         {{0x90, 0x3C, 0x40}, {0xF0, 0x01, 0xF7}}},
        {"exclusive message of the longest length passes",
         {{0xF0, 1, 2, 3, 4, 5, 6, 0xF7}},
         {{0xF0, 1, 2, 3, 4, 5, 6, 0xF7}},
         8},
        {"exclusive message one byte too long dropped whole",
         {{0xF0, 1, 2, 3, 4, 5, 6, 7, 0xF7, 0xB0, 0x06, 0x20}},
         {{0xB0, 0x06, 0x20}},
         8},
        {"too long and unfinished: skipped up to the next status byte, real-time still passes",
         {{0xF0, 1, 2, 3, 4, 5, 6, 7, 8}, {9, 0xF8, 10}, {0xB0, 0x06, 0x20}},
         {{0xF8}, {0xB0, 0x06, 0x20}},
         8},
    };
    return table;
}

TEST(MidiStreamParser, CutsTheStreamIntoMessages) {
    for (const Case& c : cases()) {
        EXPECT_EQ(parse(c.pieces, c.maxSysex), c.expected) << c.name;
        // The same stream one byte at a time gives the same messages.
        std::vector<Bytes> single;
        // Flattens the pieces into pieces of one byte, which puts a cut at every possible place.
        for (const Bytes& piece : c.pieces)
            for (unsigned char b : piece)
                single.push_back({b});
        EXPECT_EQ(parse(single, c.maxSysex), c.expected) << c.name << " (byte by byte)";
    }
}

TEST(MidiStreamParser, DefaultBoundOnExclusiveMessages) {
    // Builds a message of exactly the given length, F0 and F7 included; the length must be at
    // least 2 for the two to have separate places.
    auto sysex = [](std::size_t total) {
        Bytes m(total, 0x11);
        m.front() = 0xF0;
        m.back() = 0xF7;
        return m;
    };
    // Follows the long message in both checks, to show that reception goes on whether that was
    // passed or dropped.
    const Bytes cc = {0xB0, 0x06, 0x20};
    const Bytes longest = sysex(MidiStreamParser::DefaultMaxSysex);
    EXPECT_EQ(parse({longest, cc}, MidiStreamParser::DefaultMaxSysex),
              (std::vector<Bytes>{longest, cc}));
    EXPECT_EQ(parse({sysex(MidiStreamParser::DefaultMaxSysex + 1), cc},
                    MidiStreamParser::DefaultMaxSysex),
              std::vector<Bytes>{cc});
}

TEST(MidiStreamParser, ResetForgetsTheMessageInProgressAndRunningStatus) {
    std::vector<Bytes> out;
    MidiStreamParser parser(
        [&](const unsigned char* b, std::size_t n) { out.emplace_back(b, b + n); });
    auto feed = [&](const Bytes& bytes) { parser.feed(bytes.data(), bytes.size()); };
    // Without the resets, 02 F7 would finish the exclusive message and 41 a note under
    // running status, as would 3E 41.
    feed({0xF0, 0x01});
    parser.reset();
    // With F0 01 forgotten, 02 F7 is stray and dropped. 90 3C 40 is a full message, and 3D starts
    // another under running status that the next reset cuts off.
    feed({0x02, 0xF7, 0x90, 0x3C, 0x40, 0x3D});
    parser.reset();
    // No status is in force now, so 41 3E 41 are dropped as stray data until B0 starts a new
    // message.
    feed({0x41, 0x3E, 0x41, 0xB0, 0x06, 0x20});
    EXPECT_EQ(out, (std::vector<Bytes>{{0x90, 0x3C, 0x40}, {0xB0, 0x06, 0x20}}));
}

} // namespace
