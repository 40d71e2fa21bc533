#include "app/Nrpn.h"

#include <gtest/gtest.h>

TEST(Nrpn, EncodesAddressThenValueOnOneChannel) {
    const auto m = Nrpn::Encode(1, 3, 38, Nrpn::WireValue(1, 2));
    EXPECT_EQ(m[0], (Nrpn::ShortMessage{0xB1, 0x63, 0x03}));
    EXPECT_EQ(m[1], (Nrpn::ShortMessage{0xB1, 0x62, 0x26}));
    EXPECT_EQ(m[2], (Nrpn::ShortMessage{0xB1, 0x06, 0x7F}));
}

TEST(Nrpn, ChannelWithoutSelectionSendsOnFirstChannel) {
    EXPECT_EQ(Nrpn::Encode(-1, 2, 0, 0)[0].status, 0xB0);
    EXPECT_EQ(Nrpn::Encode(16, 2, 0, 0)[2].status, 0xB0);
}
