#include "core/ParameterModel.h"
#include "midi/TMidiInput.h"
#include "session/MidiPorts.h"
#include "session/Reception.h"
#include "support/MemoryMidiBackend.h"
#include "support/ModelNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

class FakeClock : public SessionPorts::Clock {
public:
    std::int64_t NowMs() const override { return now; }
    std::int64_t now = 1000;
};

// Reception over the in-memory system's input port, as the program binds it.
class ReceptionTest : public ::testing::Test {
protected:
    ReceptionTest() {
        port.Open();
        port.Start();
    }
    void receive(const std::vector<Bytes>& messages) {
        for (const auto& m : messages)
            ASSERT_TRUE(bus->deliver(0, m));
        reception.Take(input);
    }
    int value(const char* field) const { return model.value(fieldNamed(model, field)); }

    std::shared_ptr<MemoryMidiBus> bus = [] {
        auto b = std::make_shared<MemoryMidiBus>();
        b->inputNames = {"In A"};
        return b;
    }();
    MemoryMidiSystem system{bus};
    TMidiInput port{system.makeInput()};
    MidiPorts::Input input{port};
    ParameterModel model;
    FakeClock clock;
    Reception reception{model, clock};
};

TEST_F(ReceptionTest, ValuesReachTheModelAsTheInstrumentsAndFollowTheSwitch) {
    struct Case {
        const char* name;
        std::vector<Bytes> in;
        bool follow;
        int cutoff, resonance; // DragTweak9 at 3/8, DragTweak35 at 2/2
        int msb, lsb;          // channel 1's address afterwards
    };
    const int cutoff0 = value("DragTweak9");
    const int resonance0 = value("DragTweak35");
    const Case cases[] = {
        {"address then value",
         {{0xB0, 0x63, 3}, {0xB0, 0x62, 8}, {0xB0, 0x06, 42}},
         true,
         42,
         resonance0,
         3,
         8},
        {"switch off: address kept, value not taken",
         {{0xB0, 0x63, 2}, {0xB0, 0x62, 2}, {0xB0, 0x06, 7}},
         false,
         cutoff0,
         resonance0,
         2,
         2},
        {"an address of no field",
         {{0xB0, 0x63, 3}, {0xB0, 0x62, 127}, {0xB0, 0x06, 9}},
         true,
         cutoff0,
         resonance0,
         3,
         127},
        {"another channel leaves channel 1's address",
         {{0xB0, 0x63, 2}, {0xB0, 0x62, 2}, {0xB0, 0x06, 5}, {0xB4, 0x63, 3}},
         true,
         cutoff0,
         5,
         2,
         2},
        {"notes and sysex pass by",
         {{0x90, 60, 100}, {0xF0, 0x41, 0xF7}},
         true,
         cutoff0,
         resonance0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterModel fresh;
        FakeClock time;
        Reception r{fresh, time};
        r.SetFollow(c.follow);
        std::vector<ChangeOrigin> origins;
        QObject::connect(&fresh, &ParameterModel::valueChanged,
                         [&](int, int, int, ChangeOrigin o) { origins.push_back(o); });
        for (const auto& m : c.in)
            ASSERT_TRUE(bus->deliver(0, m));
        r.Take(input);
        EXPECT_EQ(port.MessageCount(), 0);
        EXPECT_EQ(fresh.value(fieldNamed(fresh, "DragTweak9")), c.cutoff);
        EXPECT_EQ(fresh.value(fieldNamed(fresh, "DragTweak35")), c.resonance);
        for (const ChangeOrigin o : origins)
            EXPECT_EQ(o, ChangeOrigin::Instrument);
        EXPECT_EQ(r.Address(0).msb, c.msb);
        EXPECT_EQ(r.Address(0).lsb, c.lsb);
    }
}

TEST_F(ReceptionTest, TheTapSeesEveryMessageTakenInOrder) {
    std::vector<int> statuses;
    reception.SetTap([&](const TMyMidiEvent& e) { statuses.push_back(e.MidiMessage); });
    receive({{0xB0, 0x63, 3}, {0x90, 60, 1}, {0xF0, 0x41, 0xF7}, {0xC3, 5}});
    EXPECT_EQ(statuses, (std::vector<int>{0xB0, 0x90, 0xF0, 0xC3}));
}

TEST_F(ReceptionTest, ALossForgetsTheAddressUntilBothHalvesComeAgain) {
    port.Close();
    port.Capacity = 3;
    port.Open();
    port.Start();
    // The third message fills the queue; the lsb after it is lost.
    for (const Bytes& m :
         std::vector<Bytes>{{0xB0, 0x63, 3}, {0xB0, 0x62, 8}, {0xB0, 0x06, 10}, {0xB0, 0x62, 9}})
        ASSERT_TRUE(bus->deliver(0, m));
    reception.Take(input);
    EXPECT_EQ(value("DragTweak9"), 10);
    receive({{0xB0, 0x06, 11}}); // comes after the loss: the address is not known
    EXPECT_EQ(value("DragTweak9"), 10);
    receive({{0xB0, 0x63, 3}, {0xB0, 0x62, 8}, {0xB0, 0x06, 12}});
    EXPECT_EQ(value("DragTweak9"), 12);
}

// An input that refills as fast as it is drained, as under a flood, and that is no MIDI port:
// the session reads any input behind the boundary.
class FloodingInput : public SessionPorts::Input {
public:
    int Waiting() const override { return int(queue.size()); }
    std::optional<TMyMidiEvent> Take() override {
        if (queue.empty())
            return std::nullopt;
        TMyMidiEvent e = queue.front();
        queue.pop_front();
        ++taken;
        queue.push_back(TMyMidiEvent{0xFE, 0, 0, 0, 0, {}});
        return e;
    }
    std::uint64_t Dropped() const override { return 0; }
    std::deque<TMyMidiEvent> queue =
        std::deque<TMyMidiEvent>(5, TMyMidiEvent{0xF8, 0, 0, 0, 0, {}});
    int taken = 0;
};

TEST_F(ReceptionTest, OneTakeEndsWithWhatWaitedWhenItBegan) {
    FloodingInput flood;
    reception.Take(flood);
    EXPECT_EQ(flood.taken, 5);
    reception.Take(flood);
    EXPECT_EQ(flood.taken, 10);
}

TEST(ReceptionLoss, OneReportPerBurstCountingWhatWasLostSinceTheLastReport) {
    struct Step {
        std::int64_t atMs;
        std::uint64_t dropped; // the input's count since it opened
        std::optional<std::uint64_t> told;
    };
    const Step steps[] = {
        {0, 3, 3},               // the first loss is told
        {1999, 5, std::nullopt}, // within the quiet time: the same burst
        {3998, 9, std::nullopt}, // each loss restarts the quiet time
        {5998, 12, 9},           // quiet for 2 s: a new burst, with all lost since the last told
        {9000, 2, 0},            // the input reopened: its count restarted, never below zero
        {12000, 6, 4},
    };
    ParameterModel model;
    FakeClock clock;
    Reception reception{model, clock};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.atMs);
        clock.now = 1000 + s.atMs;
        EXPECT_EQ(reception.Lost(s.dropped), s.told);
    }
}

} // namespace
