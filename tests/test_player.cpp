/*
 * Plays scripted key sequences into the key player and compares the MIDI messages that reach an
 * in-memory bus. Steps go through run() into HandleKeyDown, HandleKeyUp or a direct change of
 * settings; the player writes to the fixture's open port, and sent() turns the bus's record into
 * Msg values. The table test makes a new player for each case but shares the port and bus, so the
 * record is cleared between cases. The other tests use the fixture's own player to look at held
 * flags, note text, failed sends and range limits.
 */
#include "core/Errors.h"
#include "core/KeyCodes.h"
#include "core/SharedRandom.h"
#include "midi/TMIDIappUtil.h"
#include "midi/TMidiOutput.h"
#include "support/MemoryMidiBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// One step of a key sequence: a key going down or up, or a change made by the window.
struct Step {
    // Down and Up steps use key and shift, while a Do step uses action alone. run() calls action
    // without testing it, and an empty std::function throws when called, so a Do step must carry
    // one.
    enum Kind { Down, Up, Do } kind;
    std::uint16_t key = 0;
    TShiftState shift = 0;
    std::function<void(TMIDIappUtil&)> action = {};
};
Step down(std::uint16_t key, TShiftState shift = 0) {
    return {Step::Down, key, shift};
}
Step up(std::uint16_t key, TShiftState shift = 0) {
    return {Step::Up, key, shift};
}
Step doing(std::function<void(TMIDIappUtil&)> action) {
    return {Step::Do, 0, 0, std::move(action)};
}
std::vector<Step> repeat(int times, const Step& step) {
    // Copies of a Down step with no Up between them act as keyboard auto-repeat. For the note keys
    // and Space the copies send nothing more, but for F3, F4, F7 and F8 each one is a further step
    // until the limit is reached.
    return std::vector<Step>(times, step);
}

// A message on the wire; velocity Any stands for a drawn velocity, checked against the range.
constexpr int Any = -1;
// The status holds the command in its high four bits and the channel, counted from 0, in its low
// four. 0x99 is thus a note-on for channel 9 and 0x89 the matching note-off; 0xB0 with data1 64 is
// the sustain pedal.
struct Msg {
    int status, data1, data2;
    // Compares all three numbers exactly and gives Any no special treatment, so a drawn velocity
    // has to be replaced by Any before a comparison.
    bool operator==(const Msg&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Msg& m) {
    // GoogleTest prints a failed comparison through this operator. The stream goes back to decimal
    // at the end, or numbers written later to the same stream would come out in hex.
    return os << std::hex << "{" << m.status << " " << m.data1 << " " << m.data2 << "}" << std::dec;
}

struct PlayerCase {
    const char* name;
    std::vector<std::vector<Step>> steps; // joined; lets repeats sit among single steps
    // A note is 12 times the octave, plus the key's place, plus the transpose. Z has place 0, so
    // octave 3 gives 36; Q and comma share place 12 and give 48. A chord adds its own steps, for
    // major 0, 4, 7 and 12. Results outside 0 to 127 are left out one by one: Z in octave 10 keeps
    // 120, 124 and 127 and loses 132.
    std::vector<Msg> sent;
    const char* note = nullptr; // the Note text afterwards, where it matters
};

// The window's starting settings: channel 0, octave 3, velocity 100, spread 10, single notes.
const PlayerCase PlayerCases[] = {
    {"Z plays C2 and its release stops it",
     {{down('Z'), up('Z')}},
     {{0x90, 36, Any}, {0x80, 36, 0}}},
    {"auto-repeat and a lost release send nothing more",
     {{down('Z')}, repeat(5, down('Z')), {up('Z'), up('Z')}},
     {{0x90, 36, Any}, {0x80, 36, 0}}},
    {"Q and comma share one held flag",
     {{down('Q'), down(KeyCode::Comma), up(KeyCode::Comma), up('Q')}},
     {{0x90, 48, Any}, {0x80, 48, 0}}},
    {"the top and bottom keys",
     {{down(KeyCode::Backslash), up(KeyCode::Backslash), down('I'), up('I')}},
     {{0x90, 68, Any}, {0x80, 68, 0}, {0x90, 60, Any}, {0x80, 60, 0}}},
    {"Alt alone or Ctrl alone plays nothing, and its release sends nothing",
     {{down('Z', ssAlt), up('Z'), down('S', ssCtrl), up('S', ssCtrl), down(KeyCode::Space, ssAlt),
       up(KeyCode::Space), down(KeyCode::F4, ssCtrl), down(KeyCode::F8, ssAlt), down('Z'),
       up('Z')}},
     {{0x90, 36, Any}, {0x80, 36, 0}}},
    {"Shift, Ctrl+Alt and Ctrl+Shift play",
     {{down('Z', ssShift), up('Z', ssShift), down('Z', ssCtrl | ssAlt), up('Z'),
       down('Z', ssCtrl | ssShift), up('Z', ssAlt)}},
     {{0x90, 36, Any},
      {0x80, 36, 0},
      {0x90, 36, Any},
      {0x80, 36, 0},
      {0x90, 36, Any},
      {0x80, 36, 0}}},
    {"mouse buttons held with a key do not count as modifiers",
     {{down('Z', ssLeft | ssAlt | ssRight), up('Z'), down('Z', ssLeft), up('Z')}},
     {{0x90, 36, Any}, {0x80, 36, 0}}},
    {"major chord in sending order",
     {{doing([](TMIDIappUtil& e) { e.Playmode = pmMajor; }), down('Z'), up('Z')}},
     {{0x90, 36, Any},
      {0x90, 40, Any},
      {0x90, 43, Any},
      {0x90, 48, Any},
      {0x80, 36, 0},
      {0x80, 40, 0},
      {0x80, 43, 0},
      {0x80, 48, 0}},
     "C2 E2 G2 C3 "},
    {"minor seventh goes up eleven semitones",
     {{doing([](TMIDIappUtil& e) { e.Playmode = pmMinor7th; }), down('Z')}},
     {{0x90, 36, Any}, {0x90, 39, Any}, {0x90, 43, Any}, {0x90, 47, Any}},
     "C2 D#2 G2 B2 "},
    {"minor ninth plays five notes",
     {{doing([](TMIDIappUtil& e) { e.Playmode = pmMinor9th; }), down('Z')}},
     {{0x90, 36, Any}, {0x90, 39, Any}, {0x90, 43, Any}, {0x90, 46, Any}, {0x90, 50, Any}},
     "C2 D#2 G2 A#2 D3 "},
    {"an interval names the key's note and the interval",
     {{doing([](TMIDIappUtil& e) { e.Playmode = pm2nd; }), down('Z'), up('Z')}},
     {{0x90, 36, Any}, {0x90, 38, Any}, {0x80, 36, 0}, {0x80, 38, 0}},
     "C2 2nd"},
    {"the octave interval names both notes",
     {{doing([](TMIDIappUtil& e) { e.Playmode = pm8th; }), down('Z')}},
     {{0x90, 36, Any}, {0x90, 48, Any}},
     "C2 C3 "},
    // Every note a key starts is stopped by that key's release, on the channel and notes its
    // press used, whatever changed while it was held.
    {"release stops the press's notes after octave, channel, mode and transpose changed",
     {{down('Z'), doing([](TMIDIappUtil& e) {
           // Each of these settings would change a new press. A release that worked out its notes
           // from them would go to channel 2 with higher notes and leave note 36 sounding on
           // channel 0.
           e.Octave = 4;
           e.Channel = 2;
           e.Playmode = pm5th;
       }),
       down(KeyCode::F8), up('Z')}},
     {{0x90, 36, Any}, {0x80, 36, 0}}},
    {"F3, F4, F7 and F8 while a chord is held",
     {{doing([](TMIDIappUtil& e) { e.Playmode = pmMajor; }), down('Z'), down(KeyCode::F3),
       down(KeyCode::F4), down(KeyCode::F4), down(KeyCode::F7), down(KeyCode::F8),
       down(KeyCode::F8), up('Z')}},
     {{0x90, 36, Any},
      {0x90, 40, Any},
      {0x90, 43, Any},
      {0x90, 48, Any},
      {0x80, 36, 0},
      {0x80, 40, 0},
      {0x80, 43, 0},
      {0x80, 48, 0}}},
    {"two keys held across a group change: each stops on its own channel",
     {{doing([](TMIDIappUtil& e) { e.Channel = 9; }), down('Z'),
       doing([](TMIDIappUtil& e) { e.Channel = 1; }), down('X'), up('Z'), up('X')}},
     {{0x99, 36, Any}, {0x91, 38, Any}, {0x89, 36, 0}, {0x81, 38, 0}}},
    {"a chord mode chosen while a single note is held",
     {{down('Z'), doing([](TMIDIappUtil& e) { e.Playmode = pmMinor9th; }), up('Z'), down('Z'),
       doing([](TMIDIappUtil& e) { e.Playmode = pmNote; }), up('Z')}},
     {{0x90, 36, Any},
      {0x80, 36, 0},
      {0x90, 36, Any},
      {0x90, 39, Any},
      {0x90, 43, Any},
      {0x90, 46, Any},
      {0x90, 50, Any},
      {0x80, 36, 0},
      {0x80, 39, 0},
      {0x80, 43, 0},
      {0x80, 46, 0},
      {0x80, 50, 0}}},
    {"the sustain is lifted on the channel it was pressed on",
     {{down(KeyCode::Space), doing([](TMIDIappUtil& e) { e.Channel = 4; }), up(KeyCode::Space)}},
     {{0xB0, 64, 64}, {0xB0, 64, 0}}},
    {"ReleaseAllHeld stops each key on its press's channel",
     {{down('Z'), doing([](TMIDIappUtil& e) { e.Channel = 3; }), down(KeyCode::Space),
       down(KeyCode::F4), doing([](TMIDIappUtil& e) { e.ReleaseAllHeld(); })}},
     {{0x90, 36, Any}, {0xB3, 64, 64}, {0x80, 36, 0}, {0xB3, 64, 0}}},
    {"sustain once per press, on the player's channel",
     {{doing([](TMIDIappUtil& e) { e.Channel = 5; }), down(KeyCode::Space), down(KeyCode::Space),
       down(KeyCode::Space), up(KeyCode::Space), up(KeyCode::Space)}},
     {{0xB5, 64, 64}, {0xB5, 64, 0}}},
    {"F4 stops at octave 10 and sends nothing",
     {repeat(9, down(KeyCode::F4)), {up(KeyCode::F4), down('Z')}},
     {{0x90, 120, Any}}},
    {"F3 stops at octave 0 and sends nothing",
     {repeat(5, down(KeyCode::F3)), {up(KeyCode::F3), down('Z')}},
     {{0x90, 0, Any}}},
    {"F8 stops at +12 semitones",
     {repeat(15, down(KeyCode::F8)), {up(KeyCode::F8), down('Z')}},
     {{0x90, 48, Any}}},
    {"F7 stops at -12 semitones", {repeat(15, down(KeyCode::F7)), {down('Z')}}, {{0x90, 24, Any}}},
    {"notes beyond 127 are skipped on press and release alike",
     {repeat(7, down(KeyCode::F4)),
      {doing([](TMIDIappUtil& e) { e.Playmode = pmMajor; }), down('Z'), down('I'), up('I'),
       up('Z')}},
     {{0x90, 120, Any},
      {0x90, 124, Any},
      {0x90, 127, Any},
      {0x80, 120, 0},
      {0x80, 124, 0},
      {0x80, 127, 0}}},
    {"notes below 0 are skipped",
     {repeat(3, down(KeyCode::F3)), repeat(12, down(KeyCode::F7)), {down('Z'), up('Z'), down('Q')}},
     {{0x90, 0, Any}}},
    {"a channel without a selection plays on the first channel",
     {{doing([](TMIDIappUtil& e) { e.Channel = -1; }), down('Z'), up('Z'), down(KeyCode::Space)}},
     {{0x90, 36, Any}, {0x80, 36, 0}, {0xB0, 64, 64}}},
    {"keys outside the tables do nothing",
     {{down('A'), up('A'), down('F'), down('K'), down('1'), down('4'), down('8'),
       down(KeyCode::Minus), down(KeyCode::Left), down(KeyCode::Up), down(KeyCode::Right),
       down(KeyCode::Down), down(KeyCode::F1), up('F'), up(KeyCode::F1)}},
     {}},
    {"ReleaseAllHeld stops every held key and the sustain, then the releases send nothing",
     {{down('Z'), down(KeyCode::Comma), down(KeyCode::Space),
       doing([](TMIDIappUtil& e) { e.ReleaseAllHeld(); }), up('Z'), up('Q'), up(KeyCode::Space)}},
     {{0x90, 36, Any},
      {0x90, 48, Any},
      {0xB0, 64, 64},
      {0x80, 36, 0},
      {0x80, 48, 0},
      {0xB0, 64, 0}}},
};

void run(TMIDIappUtil& engine, const std::vector<Step>& steps) {
    // Held keys and settings stay in the engine between calls, so a case split into several parts
    // behaves as one long sequence.
    for (const Step& s : steps) {
        if (s.kind == Step::Down)
            engine.HandleKeyDown(s.key, s.shift);
        else if (s.kind == Step::Up)
            engine.HandleKeyUp(s.key, s.shift);
        else
            s.action(engine);
    }
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Open reports no failure by itself, which is why IsOpen is asserted next. A fatal failure
        // in SetUp also keeps the test body from running against a closed port.
        out.Open();
        ASSERT_TRUE(out.IsOpen());
        startSettings(engine);
    }
    // As the window sets the player up: its velocity replaces the construction default.
    void startSettings(TMIDIappUtil& e) {
        // The player gets the address of the fixture's port, so the port has to outlive each
        // player that sends through it.
        e.OUTPUT = &out;
        e.Velocity = 100;
        e.VelRnd = 10;
    }
    std::vector<Msg> sent() const {
        std::vector<Msg> messages;
        for (const auto& s : bus->sent()) {
            EXPECT_EQ(s.bytes.size(), 3u);
            // Widening the bytes to int leaves -1 free to serve as Any, since no byte can equal
            // it.
            messages.push_back({s.bytes[0], s.bytes[1], s.bytes[2]});
        }
        return messages;
    }

    // Names the device before the bus is handed on. A port counts its devices when it is created,
    // so one made from a bus without names would have nothing to open.
    static std::shared_ptr<MemoryMidiBus> oneSynth() {
        auto bus = std::make_shared<MemoryMidiBus>();
        bus->outputNames = {"Synth"};
        return bus;
    }
    // The order of these members matters: each initialiser uses the one above it. Destruction runs
    // in reverse, so engine goes before the port it points to.
    std::shared_ptr<MemoryMidiBus> bus = oneSynth();
    MemoryMidiSystem system{bus};
    TMidiOutput out{system.makeOutput()};
    TMIDIappUtil engine;
};

TEST_F(PlayerTest, KeySequencesSendTheirMessages) {
    for (const PlayerCase& c : PlayerCases) {
        SCOPED_TRACE(c.name);
        // A new player per case brings back the starting octave and transpose and an empty set of
        // held keys, so no case depends on the one before it.
        TMIDIappUtil player;
        startSettings(player);
        bus->clearSent();

        for (const auto& part : c.steps)
            run(player, part);

        auto got = sent();
        // Masking with 0xF0 drops the channel, so 0x99 counts as a note-on just like 0x90.
        // Note-offs and sustain messages keep their last byte and must match the table exactly.
        for (Msg& m : got)
            if ((m.status & 0xF0) == 0x90) {
                // The spread of 10 is an exclusive bound: velocity 100 may move by at most 9
                // either way, which gives 91 to 109.
                EXPECT_GE(m.data2, 91) << m;
                EXPECT_LE(m.data2, 109) << m;
                m.data2 = Any;
            }
        EXPECT_EQ(got, c.sent);
        if (c.note) {
            EXPECT_EQ(player.Note(), c.note);
        }
    }
}

TEST_F(PlayerTest, SingleNoteTextShowsTheVelocitySent) {
    EXPECT_EQ(engine.Note(), "");
    // A fixed seed makes the fifty draws the same on each run, so a failure can be repeated.
    SharedRandom::seed(1);
    for (int i = 0; i < 50; ++i) {
        bus->clearSent();
        engine.HandleKeyDown('Z', 0);
        engine.HandleKeyUp('Z', 0);
        const auto messages = sent();
        ASSERT_EQ(messages.size(), 2u);
        // The text is read after the key's release, so it has to outlast the note. A drawn
        // velocity of 97, for instance, must show as "C2  (v97)", the same number that went out in
        // the note-on.
        EXPECT_EQ(engine.Note(), QString("C2  (v%1)").arg(messages[0].data2));
    }
}

TEST_F(PlayerTest, HeldFlagsFollowPressesAndReleaseAll) {
    engine.HandleKeyDown('Q', 0);
    engine.HandleKeyDown(KeyCode::Space, 0);
    EXPECT_TRUE(engine.KeyHeld(12));
    EXPECT_TRUE(engine.SustainHeld());
    // Q went down but comma comes up: both keys stand for place 12, so either release clears the
    // flag.
    engine.HandleKeyUp(KeyCode::Comma, 0);
    EXPECT_FALSE(engine.KeyHeld(12));

    engine.HandleKeyDown('Z', 0);
    engine.ReleaseAllHeld();
    for (int k = 0; k < TMIDIappUtil::KeyCount; ++k)
        EXPECT_FALSE(engine.KeyHeld(k)) << k;
    EXPECT_FALSE(engine.SustainHeld());
}

TEST_F(PlayerTest, FailedPressKeepsTheKeyHeldSoItsReleaseStillSends) {
    engine.HandleKeyDown('Z', 0);
    engine.HandleKeyUp('Z', 0);
    // The press before this leaves a text to compare with, so that an unchanged Note after the
    // failed chord means something.
    const QString before = engine.Note();
    out.Close();
    bus->clearSent();

    engine.Playmode = pmMajor;
    EXPECT_THROW(engine.HandleKeyDown('Z', 0), EmidioutputError);
    // The failed press still counts as held and its chord is remembered. That is why the repeat
    // below sends nothing, and why the release can later stop all four notes although none of
    // their note-ons went out.
    EXPECT_TRUE(engine.KeyHeld(0));
    EXPECT_EQ(engine.Note(), before);
    EXPECT_NO_THROW(engine.HandleKeyDown('Z', 0)) << "held: the repeat sends nothing";

    out.Open();
    // With the port open again, the release sends note-offs for the remembered chord: 36, then 36
    // + 4, 36 + 7 and 36 + 12.
    engine.HandleKeyUp('Z', 0);
    EXPECT_FALSE(engine.KeyHeld(0));
    EXPECT_EQ(sent(),
              (std::vector<Msg>{{0x80, 36, 0}, {0x80, 40, 0}, {0x80, 43, 0}, {0x80, 48, 0}}));
}

TEST_F(PlayerTest, FailedReleaseStillClearsTheFlag) {
    engine.HandleKeyDown(KeyCode::Space, 0);
    engine.HandleKeyDown('Z', 0);
    // Sends fail from here on while the port stays open, so both keys were pressed successfully
    // and just their releases go wrong.
    bus->failSendsWith = "device removed";
    EXPECT_THROW(engine.HandleKeyUp('Z', 0), EmidioutputError);
    // A flag left set after the failed release would make the next press of Z look like
    // auto-repeat and stay silent.
    EXPECT_FALSE(engine.KeyHeld(0));
    // Releasing everything is a safety action: its failures stay silent.
    EXPECT_NO_THROW(engine.ReleaseAllHeld());
    EXPECT_FALSE(engine.SustainHeld());
}

TEST_F(PlayerTest, OctaveAndTransposeStepsReportAndStayInRange) {
    engine.Octave = 9;
    EXPECT_EQ(engine.OctaveUp(), 10);
    EXPECT_EQ(engine.OctaveUp(), 10);
    engine.Octave = 1;
    EXPECT_EQ(engine.OctaveDown(), 0);
    EXPECT_EQ(engine.OctaveDown(), 0);
    for (int i = 0; i < 20; ++i)
        engine.StepTranspose(TransposeDirection::Up);
    EXPECT_EQ(engine.Transpose(), 12);
    // Starting from +12, the way to the lower limit is 24 semitones; thirty steps cover it and
    // then press against the stop.
    for (int i = 0; i < 30; ++i)
        engine.StepTranspose(TransposeDirection::Down);
    EXPECT_EQ(engine.Transpose(), -12);
    EXPECT_TRUE(bus->sent().empty());
}

} // namespace
