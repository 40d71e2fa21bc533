/*
 * Checks both directions of NRPN traffic. Encode turns a channel, an address and a value into
 * three controller messages: 99 with the address MSB, 98 with the LSB and 6 with the value. The
 * Decoder takes such messages one by one, keeps an address for each channel and returns a Change
 * only for a data entry. The table runs each case on a new decoder and checks the outcome of the
 * last step and the address then in force.
 */
#include "core/Nrpn.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// WireValue(1, 2) is entry 1 of a two-entry list, which goes out as 127 (0x7F) and not as 1. LSB
// 38 is 0x26, and all three messages carry status 0xB0 plus the channel, here 0xB1.
TEST(Nrpn, EncodesAddressThenValueOnOneChannel) {
    const auto m = Nrpn::Encode(1, 3, 38, Nrpn::WireValue(1, 2));
    EXPECT_EQ(m[0], (Nrpn::ShortMessage{0xB1, 0x63, 0x03}));
    EXPECT_EQ(m[1], (Nrpn::ShortMessage{0xB1, 0x62, 0x26}));
    EXPECT_EQ(m[2], (Nrpn::ShortMessage{0xB1, 0x06, 0x7F}));
}

// Channels run from 0 to 15, so -1 and 16 lie just outside at either end. Both fall back to
// channel 0, status 0xB0.
TEST(Nrpn, ChannelWithoutSelectionSendsOnFirstChannel) {
    EXPECT_EQ(Nrpn::Encode(-1, 2, 0, 0)[0].status, 0xB0);
    EXPECT_EQ(Nrpn::Encode(16, 2, 0, 0)[2].status, 0xB0);
}

// The decoder's own steps, each a stream of controller changes and what the last one reports.
// A step of status Lost stands for messages lost on the way in.
TEST(NrpnDecoder, FollowsTheAddressAndReportsDataEntries) {
    // It cannot clash with a real step, since a MIDI status byte is 0x80 or above.
    constexpr std::uint8_t Lost = 0;
    // With follow false the decoder still takes in address halves but reports no data entry.
    struct Step {
        std::uint8_t status, controller, value;
        bool follow;
    };
    // The address is checked even when nothing is reported, and -1 stands for a half not received
    // again since a loss. A new decoder starts at 0:0 instead, which is why a data entry is
    // reported there but not after a loss.
    struct Expect {
        bool reported;
        int msb, lsb, value;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        Expect last;
    } cases[] = {
        {"whole sequence",
         {{0xB9, 99, 2, true}, {0xB9, 98, 3, true}, {0xB9, 6, 33, true}},
         {true, 2, 3, 33}},
        {"data entry without an address reports address 0:0",
         {{0xB0, 6, 5, true}},
         {true, 0, 0, 5}},
        {"only the LSB changes: the MSB in force stays",
         {{0xB0, 99, 3, true}, {0xB0, 98, 8, true}, {0xB0, 98, 9, true}, {0xB0, 6, 1, true}},
         {true, 3, 9, 1}},
        {"address halves on other channels do not count",
         {{0xB0, 99, 2, true}, {0xB5, 98, 7, true}, {0xB9, 6, 4, true}},
         {true, 0, 0, 4}},
        // EA-1 on channel 1 and ER-1 on channel 10 share one cable.
        {"a data entry repeats the last address of its own channel",
         {{0xB0, 99, 3, true},
          {0xB0, 98, 8, true},
          {0xB0, 6, 40, true},
          {0xB9, 99, 2, true},
          {0xB9, 98, 42, true},
          {0xB9, 6, 100, true},
          {0xB0, 6, 5, true}},
         {true, 3, 8, 5}},
        {"a half received on another channel in between leaves the address",
         {{0xB9, 99, 2, true}, {0xB9, 98, 42, true}, {0xB0, 99, 3, true}, {0xB9, 6, 1, true}},
         {true, 2, 42, 1}},
        {"a loss forgets every channel's address",
         {{0xB0, 99, 3, true},
          {0xB0, 98, 8, true},
          {0xB9, 99, 2, true},
          {Lost, 0, 0, true},
          {0xB9, 98, 42, true},
          {0xB9, 99, 2, true},
          {0xB0, 6, 5, true}},
         {false, -1, -1, 0}},
        {"a two-entry field's on value arrives as 127",
         {{0xB1, 99, 3, true}, {0xB1, 98, 38, true}, {0xB1, 6, 127, true}},
         {true, 3, 38, 127}},
        {"Continuous Update clear: nothing is reported",
         {{0xB0, 99, 3, false}, {0xB0, 98, 8, false}, {0xB0, 6, 9, false}},
         {false, 3, 8, 0}},
        {"the address is tracked while clear and used once ticked",
         {{0xB0, 99, 3, false}, {0xB0, 98, 8, false}, {0xB0, 6, 9, true}},
         {true, 3, 8, 9}},
        {"other controllers and other messages leave the address",
         {{0xB0, 99, 2, true},
          {0xB0, 98, 1, true},
          {0xB0, 7, 100, true},
          {0x90, 99, 3, true},
          {0xB0, 6, 2, true}},
         {true, 2, 1, 2}},
        {"after a loss a data entry without a new address is not reported",
         {{0xB0, 99, 2, true}, {0xB0, 98, 1, true}, {Lost, 0, 0, true}, {0xB0, 6, 2, true}},
         {false, -1, -1, 0}},
        {"after a loss one new half is not enough",
         {{0xB0, 99, 2, true},
          {0xB0, 98, 1, true},
          {Lost, 0, 0, true},
          {0xB0, 98, 5, true},
          {0xB0, 6, 2, true}},
         {false, -1, 5, 0}},
        {"after a loss both new halves give the address again",
         {{0xB0, 99, 2, true},
          {Lost, 0, 0, true},
          {0xB0, 98, 5, true},
          {0xB0, 99, 3, true},
          {0xB0, 6, 2, true}},
         {true, 3, 5, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Nrpn::Decoder decoder;
        std::optional<Nrpn::Decoder::Change> change;
        for (const Step& s : c.steps) {
            if (s.status == Lost) {
                decoder.Forget();
                // Without the reset, a change reported before the loss would still count as the
                // result of the last step.
                change.reset();
            } else {
                change = decoder.Feed(s.status, s.controller, s.value, s.follow);
            }
        }
        ASSERT_EQ(change.has_value(), c.last.reported);
        // The address in force on the channel of the last message.
        const auto& address = decoder.Address(c.steps.back().status & 0x0F);
        EXPECT_EQ(address.msb, c.last.msb);
        EXPECT_EQ(address.lsb, c.last.lsb);
        // The value counts only with a report; the 0 in the unreported cases is not compared.
        if (change) {
            EXPECT_EQ(change->msb, c.last.msb);
            EXPECT_EQ(change->lsb, c.last.lsb);
            EXPECT_EQ(change->value, c.last.value);
        }
    }
}
