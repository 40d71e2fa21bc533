#include "session/ControllerSession.h"

#include "core/ParameterModel.h"
#include "midi/TMyMidiEvent.h"
#include "session/Channels.h"
#include "session/Transmitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ControllerTies::Mode;
using ControllerTies::Target;
using ControllerTies::TargetKind;

TMyMidiEvent message(int status, int data1, int data2) {
    TMyMidiEvent event;
    event.MidiMessage = std::uint8_t(status);
    event.Data1 = std::uint8_t(data1);
    event.Data2 = std::uint8_t(data2);
    return event;
}

// A session over a real model, with what it sends, the wakes it asks for and the undo steps
// the model finishes, each in order.
struct Rig {
    ParameterModel model;
    Channels channels;
    std::vector<int> sent; // the fields whose NRPN sequences went out
    int msb = 0, lsb = 0;
    Transmitter sender{model, channels, [this](int, int data1, int data2) {
                           if (data1 == 99)
                               msb = data2;
                           else if (data1 == 98)
                               lsb = data2;
                           else if (data1 == 6)
                               sent.push_back(model.tweakByNrpn(msb, lsb));
                       }};
    std::vector<int> wakes;
    std::vector<ParameterModel::Step> steps;
    ControllerSession session{model, sender, {[this](int ms) { wakes.push_back(ms); }}};
    const int cutoff = model.fieldNamed(QStringLiteral("DragTweak9")); // 0 to 127, at 100
    const int resonance = model.fieldNamed(QStringLiteral("DragTweak10"));

    Rig() {
        QObject::connect(&model, &ParameterModel::stepFinished,
                         [this](const ParameterModel::Step& step) { steps.push_back(step); });
    }
    void cc(int controller, int value, std::int64_t ms, int channel = 0) {
        session.Receive(message(0xB0 | channel, controller, value), ms);
    }
};

// One turn of a knob is one undo step; with Continuous Fire the field goes out once a pass
// with its value then, without it once, when the turn ends GapMs after its last message.
TEST(ControllerSession, ATurnIsOneStepSentAsItMovesOrWhenItEnds) {
    for (const bool fire : {true, false}) {
        SCOPED_TRACE(fire ? "Continuous Fire" : "sent at the end");
        Rig rig;
        rig.sender.SetContinuousFire(fire);
        rig.session.Player().Ties().Learn(0, 74, {TargetKind::Field, rig.cutoff});
        rig.cc(74, 101, 0); // next to where the field stands: picked up
        rig.cc(74, 101, 5); // no change: not a move
        rig.cc(74, 102, 10);
        rig.cc(74, 103, 20);
        EXPECT_TRUE(rig.sent.empty()) << "nothing goes out before the pass ends";
        EXPECT_FALSE(rig.session.EndPass());
        EXPECT_EQ(rig.sent, fire ? std::vector<int>{rig.cutoff} : std::vector<int>{});
        EXPECT_EQ(rig.model.value(rig.cutoff), 103);
        EXPECT_EQ(rig.wakes, (std::vector<int>{500, 500, 500}));
        EXPECT_TRUE(rig.steps.empty());

        rig.cc(74, 104, 400);
        rig.session.EndPass();
        rig.sent.clear();
        rig.session.Wake(899); // a little early: asks again, ends nothing
        EXPECT_EQ(rig.wakes.back(), ControllerSession::RetryMs);
        EXPECT_TRUE(rig.steps.empty());
        rig.session.Wake(900);
        ASSERT_EQ(rig.steps.size(), 1u);
        EXPECT_EQ(rig.steps[0].origin, ChangeOrigin::User);
        EXPECT_EQ(rig.steps[0].changes,
                  (std::vector<ParameterModel::Change>{{rig.cutoff, 100, 104}}));
        EXPECT_EQ(rig.sent, fire ? std::vector<int>{} : std::vector<int>{rig.cutoff});
        const auto wakes = rig.wakes.size();
        rig.session.Wake(2000); // the turn is over: nothing more
        EXPECT_EQ(rig.wakes.size(), wakes);
        EXPECT_EQ(rig.steps.size(), 1u);
    }
}

// Another knob's turn ends the first one's at once: its step finishes and, without Continuous
// Fire, it goes out before anything of the new turn.
TEST(ControllerSession, AnotherKnobEndsTheTurnBeforeItsOwnMove) {
    for (const bool fire : {true, false}) {
        SCOPED_TRACE(fire ? "Continuous Fire" : "sent at the end");
        Rig rig;
        rig.sender.SetContinuousFire(fire);
        rig.session.Player().Ties().Learn(0, 1, {TargetKind::Field, rig.cutoff});
        rig.session.Player().Ties().Learn(0, 2, {TargetKind::Field, rig.resonance});
        const int resonance = rig.model.value(rig.resonance);
        rig.cc(1, 100, 0);
        rig.cc(1, 90, 10);
        rig.cc(2, resonance, 20);
        rig.cc(2, resonance + 1, 30);
        ASSERT_EQ(rig.steps.size(), 1u);
        EXPECT_EQ(rig.steps[0].changes[0].field, rig.cutoff);
        EXPECT_EQ(rig.sent, fire ? std::vector<int>{} : std::vector<int>{rig.cutoff});
        rig.session.EndPass();
        EXPECT_EQ(rig.sent, fire ? (std::vector<int>{rig.cutoff, rig.resonance})
                                 : std::vector<int>{rig.cutoff});
    }
}

// The knob reads the model: an absolute knob takes a field over only once it reaches the
// field's value, and anew after something else moved the field; an encoder steps from the
// value the field holds and stops at the ends of its list.
TEST(ControllerSession, PickUpAndEncodersFollowTheModel) {
    Rig rig;
    auto& ties = rig.session.Player().Ties();
    ties.Learn(0, 74, {TargetKind::Field, rig.cutoff});
    ties.Learn(0, 75, {TargetKind::Field, rig.cutoff});
    ties.SetMode(1, Mode::RelativeTwosComplement);
    ties.Learn(0, 76, {TargetKind::Field, rig.cutoff});
    ties.SetMode(2, Mode::RelativeOffset64);
    rig.session.Player().TiesChanged();
    struct Message {
        int controller, value;
        int field; // the cutoff's value after it
        const char* what;
    };
    const Message messages[] = {
        {74, 20, 100, "far below the field: not picked up"},
        {74, 60, 100, "still below"},
        {74, 110, 110, "passed the value: picked up"},
        {74, 50, 50, "held: follows the knob"},
        {75, 3, 53, "two's complement: three up from the value"},
        {75, 126, 51, "two down"},
        {76, 60, 47, "offset 64: four down"},
        {76, 127, 110, "63 up"},
        {76, 127, 127, "stops at the last entry"},
        {74, 52, 127, "moved otherwise since: picked up anew"},
        {74, 126, 126, "next to the value: picked up"},
    };
    for (const Message& m : messages) {
        rig.cc(m.controller, m.value, 0);
        EXPECT_EQ(rig.model.value(rig.cutoff), m.field) << m.what;
    }
    rig.session.EndPass();
    EXPECT_EQ(rig.sent, std::vector<int>{rig.cutoff}); // once for the whole pass
}

// Learning ends the pass with true, once; a button runs its command's runner with the
// target's index; a command with no runner, an untied controller and anything but a control
// change do nothing.
TEST(ControllerSession, LearnsAndRunsCommands) {
    Rig rig;
    std::vector<Target> ran;
    rig.session.SetRunner(TargetKind::GroupReset, [&](int index) {
        ran.push_back({TargetKind::GroupReset, index});
    });
    rig.session.SetRunner(TargetKind::SwitchAB, [&](int index) {
        ran.push_back({TargetKind::SwitchAB, index});
    });
    rig.session.Player().Arm({TargetKind::GroupReset, 2});
    rig.cc(20, 127, 0, 9);
    EXPECT_TRUE(rig.session.EndPass());
    EXPECT_FALSE(rig.session.EndPass());
    rig.session.Player().Ties().Learn(0, 21, {TargetKind::SwitchAB, 0});
    rig.session.Player().Ties().Learn(0, 22, {TargetKind::GroupRandom, 1});

    rig.cc(20, 0, 10, 9);
    rig.cc(20, 127, 20, 9);
    rig.cc(21, 127, 30);
    rig.cc(22, 127, 40);                             // no runner
    rig.cc(20, 127, 50);                             // channel 1: untied
    rig.session.Receive(message(0x99, 20, 127), 60); // a note on channel 10
    TMyMidiEvent sysex = message(0xF0, 0, 0);
    sysex.Sysex = {0xF0, 0x42, 0xF7};
    rig.session.Receive(sysex, 70);
    EXPECT_FALSE(rig.session.EndPass());
    EXPECT_EQ(ran, (std::vector<Target>{{TargetKind::GroupReset, 2}, {TargetKind::SwitchAB, 0}}));
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_TRUE(rig.wakes.empty());
}

// Closing ends a turn still open as its step and sends nothing, even where the end of a turn
// would send; it disarms too.
TEST(ControllerSession, CloseEndsTheOpenTurnWithoutSending) {
    Rig rig;
    rig.sender.SetContinuousFire(false);
    rig.session.Player().Ties().Learn(0, 74, {TargetKind::Field, rig.cutoff});
    rig.cc(74, 100, 0);
    rig.cc(74, 90, 10);
    rig.session.Player().Arm({TargetKind::SwitchAB, 0});
    rig.session.Close();
    EXPECT_EQ(rig.steps.size(), 1u);
    EXPECT_FALSE(rig.session.Player().Armed());
    rig.session.EndPass();
    rig.session.Wake(10000);
    EXPECT_TRUE(rig.sent.empty());
}

} // namespace
