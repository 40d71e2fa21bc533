#include "support/ModelNames.h"

#include "controls/EditHistory.h"
#include "core/Errors.h"
#include "core/ExploreRounds.h"
#include "core/GroupCommands.h"
#include "core/Morph.h"
#include "core/Mutation.h"
#include "core/SharedRandom.h"
#include "core/Sound.h"
#include "session/EditSession.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using Message = std::array<int, 3>;
using Part = Channels::Part;

// A session whose output keeps what went out and fails at message `failAt` (1 for the first),
// or never.
struct Wire {
    explicit Wire(int failing = 0)
        : session([this](int status, int data1, int data2) {
              if (++count == failAt)
                  throw EmidioutputError("the port is gone");
              out.push_back({status, data1, data2});
          }),
          failAt(failing) {}
    EditSession session;
    int failAt;
    int count = 0;
    std::vector<Message> out;
    ParameterModel& model() { return session.Model(); }
};

std::vector<int> valuesOf(const ParameterModel& model) {
    std::vector<int> values;
    for (int f = 0; f < ParameterModel::Count; ++f)
        values.push_back(model.value(f));
    return values;
}

// What goes out for one field, by field and channel: the encoder's three messages on the
// part's channel, read from the session's channels.
TEST(Transmitter, SendsAFieldOnItsPartsChannelAsTheModelHoldsIt) {
    Wire wire;
    ParameterModel& model = wire.model();
    wire.session.PartChannels().set(Part::Er1, 9);
    wire.session.PartChannels().set(Part::Ea1Part2, 3);
    const struct {
        const char* field;
        int value;
        int wire;
    } cases[] = {
        {"DragTweak9", 88, 88}, // EA-1 Part 1 cutoff
        {"DragTweak6", 1, 127}, // off/on goes out as 0 or 127
    };
    for (const auto& c : cases) {
        wire.out.clear();
        const int f = fieldNamed(model, c.field);
        model.set(f, c.value, ChangeOrigin::User);
        wire.session.Sender().Send(f);
        const auto lsb = model.def(f).lsb;
        EXPECT_EQ(wire.out,
                  (std::vector<Message>{
                      {0xB0, 99, ParameterMap::MsbEa1}, {0xB0, 98, int(lsb)}, {0xB0, 6, c.wire}}))
            << c.field;
    }
    // Every part on its own channel.
    for (const auto& [group, status] :
         {std::pair{"ea1part1", 0xB0}, std::pair{"ea1part2", 0xB3}, std::pair{"er1synth1", 0xB9}}) {
        wire.out.clear();
        wire.session.Sender().Send(model.fieldsOf(groupNamed(group))[0]);
        ASSERT_FALSE(wire.out.empty());
        for (const Message& m : wire.out)
            EXPECT_EQ(m[0], status) << group;
    }
}

// Where a change came from decides: the program's writes inside a command go out at once in
// the command's order; outside a command, and the user's and the instrument's, never by
// themselves.
TEST(Transmitter, SendsByWhereAChangeCameFrom) {
    Wire wire;
    ParameterModel& model = wire.model();
    Transmitter& sender = wire.session.Sender();
    const int cutoff = fieldNamed(model, "DragTweak9");
    const int q = fieldNamed(model, "DragTweak10");

    model.set(cutoff, 5, ChangeOrigin::Program); // New, a position set by code
    model.set(cutoff, 6, ChangeOrigin::User);
    sender.Run([&] { model.set(cutoff, 7, ChangeOrigin::Instrument); });
    EXPECT_TRUE(wire.out.empty());

    sender.Run([&] {
        model.set(q, 40, ChangeOrigin::Program);
        model.set(cutoff, 7, ChangeOrigin::Program); // no change: still heard
        model.setUnheard(q, 41, ChangeOrigin::Program);
    });
    ASSERT_EQ(wire.out.size(), 6u);
    EXPECT_EQ(wire.out[2], (Message{0xB0, 6, 40}));
    EXPECT_EQ(wire.out[5], (Message{0xB0, 6, 7}));
}

// Continuous Fire, the one rule for a drag's moves and a knob's turns: with it a move is sent
// as it happens (a drag's only when the move qualifies), without it a knob's turn when it ends.
// A failed send of a user's edit throws at once: the drag ends there.
TEST(Transmitter, ContinuousFireDecidesWhenAUsersEditIsSent) {
    Wire wire;
    Transmitter& sender = wire.session.Sender();
    const int f = fieldNamed(wire.model(), "DragTweak9");
    const struct {
        bool fire;
        bool qualifies;
        std::size_t moved, ended;
    } cases[] = {{true, true, 3, 0}, {true, false, 0, 0}, {false, true, 0, 3}};
    for (const auto& c : cases) {
        sender.SetContinuousFire(c.fire);
        wire.out.clear();
        sender.Moved(f, c.qualifies);
        EXPECT_EQ(wire.out.size(), c.moved) << c.fire << c.qualifies;
        wire.out.clear();
        sender.TurnEnded(f);
        EXPECT_EQ(wire.out.size(), c.ended) << c.fire << c.qualifies;
    }
    Wire failing(2);
    EXPECT_THROW(failing.session.Sender().Moved(f, true), EmidioutputError);
    EXPECT_EQ(failing.out.size(), 1u);
}

// One failure rule for every command that sends many fields: every value of the command is
// set; sending stops at the message that failed; the failure is thrown once, when the command
// ends. Each command is run twice, on a port that works and on one that fails at message k.
TEST(Transmitter, EveryCommandSetsAllStopsSendingAndReportsOnce) {
    using Command = std::function<void(Wire&)>;
    const int part = groupNamed("ea1part1");
    const auto run = [](Wire& wire, const std::function<void()>& body) {
        wire.session.Sender().Run(body);
    };
    const auto morph = [part](Wire& w, int percent) {
        Sound last = Sound::Of(w.model());
        for (int f = 0; f < ParameterModel::Count; ++f)
            last[f] = w.model().itemCount(f) - 1;
        const Morph::Blend blend(w.model(), Morph::OfValues("now", Sound{}),
                                 Morph::OfValues("last", last), part);
        w.session.Sender().Run([&] { blend.Apply(w.model(), percent); });
    };
    const struct {
        const char* name;
        Command command;
    } cases[] = {
        {"Random",
         [&](Wire& w) {
             SharedRandom::seed(5);
             run(w, [&] { GroupCommands::Random(w.model(), part); });
         }},
        {"Reset", [&](Wire& w) { run(w, [&] { GroupCommands::Reset(w.model(), part); }); }},
        {"Send", [&](Wire& w) { run(w, [&] { w.session.Sender().SendGroup(part); }); }},
        {"Send all groups", [&](Wire& w) { run(w, [&] { w.session.Sender().SendAll(); }); }},
        {"Recall",
         [&](Wire& w) {
             run(w, [&] { GroupCommands::Recall(w.model(), part, QStringLiteral("0102030405")); });
         }},
        {"Mutate",
         [&](Wire& w) {
             std::mt19937 random(2);
             run(w,
                 [&] { Mutation::MutateGroup(w.model(), part, Mutation::Amount::Much, random); });
         }},
        {"Morph", [&](Wire& w) { morph(w, 60); }},
        {"Explore preview and keep",
         [&](Wire& w) {
             const Sound before = Sound::Of(w.model());
             ExploreRounds rounds(w.model(), part, before, Mutation::Amount::Much, 3);
             run(w, [&] {
                 ExploreRounds::Preview(w.model(), part, rounds.variant(0).group(part));
                 ExploreRounds::Keep(w.model(), part, before.group(part),
                                     rounds.variant(1).group(part));
             });
         }},
        {"Undo and redo",
         [&](Wire& w) {
             TEditHistory history(w.model());
             std::mt19937 random(4);
             Mutation::MutateGroup(w.model(), part, Mutation::Amount::Much, random); // unsent
             run(w, [&] {
                 history.Undo();
                 history.Redo();
             });
         }},
    };
    for (const auto& c : cases) {
        Wire works;
        c.command(works);
        ASSERT_GE(works.out.size(), 6u) << c.name;
        for (const int k : {1, 5}) {
            Wire fails(k);
            try {
                c.command(fails);
                ADD_FAILURE() << c.name << ": nothing reported";
            } catch (const EmidioutputError& error) {
                EXPECT_STREQ(error.what(), "the port is gone") << c.name;
            }
            EXPECT_EQ(fails.count, k) << c.name << ": nothing tried after the failure";
            EXPECT_EQ(fails.out, std::vector<Message>(works.out.begin(), works.out.begin() + k - 1))
                << c.name;
            EXPECT_EQ(valuesOf(fails.model()), valuesOf(works.model())) << c.name << k;
        }
    }
}

// A command inside another is part of it; the first failure wins over the command's own error,
// and a command that did not fail leaves the next one free to send.
TEST(Transmitter, ACommandWithinACommandReportsOnceAtTheOuterEnd) {
    Wire wire(2);
    Transmitter& sender = wire.session.Sender();
    const int part = groupNamed("er1a1");
    EXPECT_THROW(sender.Run([&] {
        sender.Run([&] { sender.SendGroup(part); });
        GroupCommands::Recall(wire.model(), part, QStringLiteral("10zz"));
    }),
                 EmidioutputError);
    EXPECT_EQ(wire.model().value(wire.model().fieldsOf(part)[0]), 16);
    EXPECT_EQ(wire.count, 2);
    sender.Run([&] { sender.Send(wire.model().fieldsOf(part)[0]); });
    EXPECT_EQ(wire.out.size(), 4u);
    EXPECT_THROW(
        sender.Run([&] { GroupCommands::Recall(wire.model(), part, QStringLiteral("zz")); }),
        EConvertError);
}

// The keyboard player plays on the channel of the part last entered, as it stood then.
TEST(EditSession, ThePlayerFollowsThePartEntered) {
    Wire wire;
    std::vector<int> told;
    QObject::connect(&wire.session, &EditSession::playerChannelChanged,
                     [&](int index) { told.push_back(index); });
    wire.session.PartChannels().set(Part::Ea1Part2, 4);
    EXPECT_EQ(wire.session.PlayerChannel(), 0);
    wire.session.PlayPart(Part::Ea1Part2);
    wire.session.PartChannels().set(Part::Ea1Part2, 5);
    EXPECT_EQ(wire.session.PlayerChannel(), 4);
    wire.session.SetPlayerChannel(40);
    EXPECT_EQ(told, (std::vector<int>{4, 0}));
}

} // namespace

namespace {

// The session on ports of its own, with no window and no MIDI system: what a second front-end
// binds it to.
struct OwnPorts : SessionPorts::Output, SessionPorts::Input, SessionPorts::Clock {
    void SendShort(int status, int data1, int data2) override {
        out.push_back({status, data1, data2});
    }
    int Waiting() const override { return int(in.size()); }
    std::optional<TMyMidiEvent> Take() override {
        if (in.empty())
            return std::nullopt;
        const TMyMidiEvent event = in.front();
        in.erase(in.begin());
        return event;
    }
    std::uint64_t Dropped() const override { return 0; }
    std::int64_t NowMs() const override { return now; }
    void receive(int status, int data1, int data2) {
        TMyMidiEvent event;
        event.MidiMessage = std::uint8_t(status);
        event.Data1 = std::uint8_t(data1);
        event.Data2 = std::uint8_t(data2);
        in.push_back(event);
    }
    std::vector<Message> out;
    std::vector<TMyMidiEvent> in;
    std::int64_t now = 0;
};

TEST(EditSession, RunsOnThePortsItIsGivenWithNoWindow) {
    OwnPorts ports;
    EditSession session(ports, ports, nullptr);
    ParameterModel& model = session.Model();
    const int cutoff = fieldNamed(model, "DragTweak9");
    const int lsb = model.def(cutoff).lsb;

    // An instrument's change moves the value and nothing goes back.
    for (const auto& [controller, value] :
         {std::pair{99, ParameterMap::MsbEa1}, std::pair{98, lsb}, std::pair{6, 42}})
        ports.receive(0xB0, controller, value);
    session.Receiver().Take(ports);
    EXPECT_EQ(model.value(cutoff), 42);
    EXPECT_TRUE(ports.out.empty());
    EXPECT_TRUE(session.Setup().Path().isEmpty());

    // A command goes out at once on the part's channel, through the same output.
    session.PartChannels().set(Part::Ea1Part1, 4);
    session.Sender().Run([&] { model.set(cutoff, 43, ChangeOrigin::Program); });
    EXPECT_EQ(ports.out, (std::vector<Message>{
                             {0xB4, 99, ParameterMap::MsbEa1}, {0xB4, 98, lsb}, {0xB4, 6, 43}}));
}

} // namespace
