/*
 * Checks the path from a control change to a field move or a command, first in its parts and then
 * through the player that joins them. A tie picks the target by channel and controller, its mode
 * decides whether the value is a position or a number of steps, and pick-up holds an absolute knob
 * back until it meets the field. The player only returns an action; applying it to the field is
 * the caller's part, and the next message is judged against the value the caller then reports.
 * Times are passed in as milliseconds, so nothing here waits on a clock.
 */
#include "core/ControllerPlay.h"
#include "core/ControllerTies.h"
#include "core/ParameterMap.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace ControllerPlay;
using ControllerTies::Mode;
using ControllerTies::Target;
using ControllerTies::TargetKind;
using ControllerTies::TieMap;

// Every list a field holds: from the first value to the last every entry is reached, in
// order, and the ends always are.
TEST(ControllerScaling, AbsoluteSpreadsOverEveryFieldsList) {
    // A set, so a length that many fields share is tested once.
    std::set<std::size_t> lengths;
    for (const auto& group : ParameterMap::groups())
        for (const auto& field : group.fields)
            lengths.insert(ParameterMap::items(field.values).size());
    // With a single entry both ends are entry 0, and all 128 values must land there.
    lengths.insert(1);
    for (const std::size_t length : lengths) {
        const int count = static_cast<int>(length);
        SCOPED_TRACE(count);
        EXPECT_EQ(AbsoluteEntry(0, count), 0);
        EXPECT_EQ(AbsoluteEntry(127, count), count - 1);
        // The entry may stay or rise by one per value. Starting at 0 and ending at count - 1, that
        // leaves no entry out; a list longer than 128 entries could not pass.
        int previous = 0;
        std::vector<int> spans(length, 0);
        for (int value = 0; value <= 127; ++value) {
            const int entry = AbsoluteEntry(value, count);
            ASSERT_GE(entry, previous);
            ASSERT_LE(entry - previous, 1) << "an entry skipped at " << value;
            previous = entry;
            ++spans[std::size_t(entry)];
        }
        // Equal spans, within one value.
        const auto [low, high] = std::minmax_element(spans.begin(), spans.end());
        // 128 values seldom divide evenly: three entries must get 43, 43 and 42 values in some
        // order, which is still within one.
        EXPECT_LE(*high - *low, 1);
    }
    EXPECT_EQ(AbsoluteEntry(64, 128), 64); // a 128-entry list is the value itself
    EXPECT_EQ(AbsoluteEntry(63, 2), 0);
    EXPECT_EQ(AbsoluteEntry(64, 2), 1);
}

// Two's complement reads the seven bits as signed, so values from 64 up stand for value - 128: 127
// is -1 and 65 is -63. Offset 64 is value - 64, so 64 means no movement. An absolute value carries
// no steps and gives 0.
TEST(ControllerScaling, RelativeForms) {
    struct Case {
        int value;
        Mode mode;
        int steps;
    };
    const Case cases[] = {
        {1, Mode::RelativeTwosComplement, 1},    {63, Mode::RelativeTwosComplement, 63},
        {127, Mode::RelativeTwosComplement, -1}, {65, Mode::RelativeTwosComplement, -63},
        {0, Mode::RelativeTwosComplement, 0},    {64, Mode::RelativeTwosComplement, -64},
        {65, Mode::RelativeOffset64, 1},         {63, Mode::RelativeOffset64, -1},
        {64, Mode::RelativeOffset64, 0},         {127, Mode::RelativeOffset64, 63},
        {0, Mode::RelativeOffset64, -64},        {100, Mode::Absolute, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeSteps(c.value, c.mode), c.steps)
            << c.value << " in " << ModeName(c.mode).toStdString();
}

// Each case: the field's value, then the knob's entries one message at a time, and what the
// field holds after each (the field follows the knob only once picked up).
TEST(ControllerScaling, PickUp) {
    // knob and shown run in parallel and must be equally long, since one index reads both.
    struct Case {
        const char* name;
        int field;
        std::vector<int> knob;
        std::vector<int> shown;
    };
    // Being within one entry counts as meeting the field, so 38 against 40 still waits. Otherwise
    // two successive messages must lie on either side of the value: 60 then 30 passes 40 and takes
    // it at 30, while 50, 60, 70 never does.
    const std::vector<Case> cases = {
        {"a knob at the field takes it at once", 40, {40, 41, 42}, {40, 41, 42}},
        {"one entry off is near enough", 40, {41, 42}, {41, 42}},
        {"far below waits until it reaches the value",
         40,
         {10, 20, 38, 40, 41},
         {40, 40, 40, 40, 41}},
        {"a jump across the value takes it", 40, {10, 90, 91}, {40, 90, 91}},
        {"from above, passing downwards", 40, {100, 60, 30, 29}, {40, 40, 30, 29}},
        {"turning away never takes it", 40, {50, 60, 70}, {40, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PickUp pickUp;
        int field = c.field;
        for (std::size_t i = 0; i < c.knob.size(); ++i) {
            // Feed only says whether the field follows. The field has to be set here before the
            // next message, because a field that no longer stands where the knob left it counts as
            // moved by something else.
            if (pickUp.Feed(c.knob[i], field))
                field = c.knob[i];
            EXPECT_EQ(field, c.shown[i]) << "after message " << i;
        }
    }

    // Held, then the field moved by something else: the knob must reach it again.
    PickUp pickUp;
    EXPECT_TRUE(pickUp.Feed(40, 40));
    // The field still stands at 40, where the knob last put it, so the knob keeps its hold and the
    // distance of the jump doesn't matter.
    EXPECT_TRUE(pickUp.Feed(70, 40));  // held: a jump of a held knob follows
    // The knob left the field at 70 but it now reads 10, so the hold is lost. Going from 70 to 71
    // and 72 stays above 10; only the step from 72 down to 5 passes it.
    EXPECT_FALSE(pickUp.Feed(71, 10)); // the mouse moved the field to 10
    EXPECT_FALSE(pickUp.Feed(72, 10));
    EXPECT_TRUE(pickUp.Feed(5, 10)); // passed it
}

// The 500 ms gap is counted from the controller's latest message, not from the start of the
// gesture, so a steady turn can last any time. Only one gesture is open at once: coming back to
// controller 1 two milliseconds after its last message still begins a new one.
TEST(ControllerGestures, MessagesOfOneControllerLessThanTheGapApart) {
    struct Message {
        int key;
        std::int64_t ms;
        bool begins;
    };
    const Message messages[] = {
        {1, 0, true},    {1, 100, false}, {1, 599, false}, // 499 ms after the last
        {1, 1099, true},                                   // 500 ms: a new gesture
        {2, 1100, true},                                   // another controller
        {1, 1101, true},                                   // and back
    };
    Gestures gestures;
    for (const Message& m : messages)
        EXPECT_EQ(gestures.Feed(m.key, m.ms), m.begins) << m.key << " at " << m.ms;
    // The last message came at 1101, so 1600 is 499 ms later and 1601 is the full gap.
    EXPECT_FALSE(gestures.EndedBy(1600));
    EXPECT_TRUE(gestures.EndedBy(1601));
    // Once ended, no gesture is open, and even a very late time reports no further end.
    gestures.End();
    EXPECT_FALSE(gestures.EndedBy(99999));
}

// The second number is the target's index, a field or a group; the A/B switch has no use for one
// and takes 0.
const Target FieldA{TargetKind::Field, 3};
const Target FieldB{TargetKind::Field, 7};
const Target ResetGroup2{TargetKind::GroupReset, 2};
const Target SwitchAB{TargetKind::SwitchAB, 0};

// Channel and controller together are the key, and Learn returns the tie's position in the list,
// which SetMode and Remove take. Targets need not be unique: after the replacement both 74 and 71
// on channel 0 move FieldB.
TEST(ControllerTieMap, LearnReplacesTheControllersTieInItsPlace) {
    TieMap map;
    EXPECT_EQ(map.Learn(0, 74, FieldA), 0);
    EXPECT_EQ(map.Learn(0, 71, FieldB), 1);
    EXPECT_EQ(map.Learn(1, 74, ResetGroup2), 2); // another channel: another controller
    map.SetMode(0, Mode::RelativeOffset64);
    EXPECT_EQ(map.Learn(0, 74, FieldB), 0); // replaced in place, back to absolute
    ASSERT_EQ(map.List().size(), 3u);
    EXPECT_EQ(map.List()[0], (ControllerTies::Tie{0, 74, FieldB, Mode::Absolute}));
    ASSERT_NE(map.Find(1, 74), nullptr);
    EXPECT_EQ(map.Find(1, 74)->target, ResetGroup2);
    EXPECT_EQ(map.Find(2, 74), nullptr);

    // Position 1 is controller 71 on channel 0, so that is the tie which can no longer be found.
    map.Remove(1);
    map.Remove(9); // out of range: nothing
    EXPECT_EQ(map.List().size(), 2u);
    EXPECT_EQ(map.Find(0, 71), nullptr);
    map.Clear();
    EXPECT_TRUE(map.List().empty());
}

// Another copy of the program stored ties meanwhile: only what this copy changed since it read
// the ties is put over them.
TEST(ControllerTieMap, AMergeTakesOnlyThisCopysChangesOverTheStoredTies) {
    using ControllerTies::Tie;
    const Target FieldC{TargetKind::Field, 9};
    const Tie a{0, 74, FieldA, Mode::Absolute}, b{0, 71, FieldB, Mode::Absolute},
        c{1, 10, FieldC, Mode::Absolute}, bRelative{0, 71, FieldB, Mode::RelativeOffset64},
        bOnC{0, 71, FieldC, Mode::Absolute};
    // The mode is set after Learn, which makes the tie absolute, and at the position Learn
    // returned.
    const auto map = [](std::vector<Tie> ties) {
        TieMap m;
        for (const Tie& t : ties)
            m.SetMode(m.Learn(t.channel, t.controller, t.target), t.mode);
        return m;
    };
    // A three-way merge: the difference between read and current is this copy's change, and it is
    // applied to stored. With read {a} and current {a, b}, the change is b, so stored {a, c}
    // becomes {a, c, b}. A tie changed here keeps its stored place, and a removal here wins over
    // the other copy's change to the same tie.
    const struct {
        const char* what;
        TieMap stored, read, current, merged;
    } cases[] = {
        {"nothing changed here: the other's removal stays", map({a}), map({a, b}), map({a, b}),
         map({a})},
        {"nothing changed here: the other's new tie stays", map({a, b, c}), map({a, b}),
         map({a, b}), map({a, b, c})},
        {"removed here, the other's new tie kept", map({a, b, c}), map({a, b}), map({b}),
         map({b, c})},
        {"learned here, after the other's", map({a, c}), map({a}), map({a, b}), map({a, c, b})},
        {"a mode changed here, in place", map({a, b, c}), map({a, b}), map({a, bRelative}),
         map({a, bRelative, c})},
        {"both changed one tie: this copy's wins", map({a, bOnC}), map({a, b}), map({a, bRelative}),
         map({a, bRelative})},
        {"removed here what the other changed", map({a, bRelative}), map({a, b}), map({a}),
         map({a})},
        {"remove all here keeps the other's new tie", map({a, b, c}), map({a, b}), map({}),
         map({c})},
    };
    for (const auto& t : cases)
        EXPECT_EQ(TieMap::Merged(t.stored, t.read, t.current), t.merged) << t.what;
}

TEST(ControllerTieMap, SettingsTextRoundTripAndBadLines) {
    // The text holds names rather than indexes, so saving and loading need the lookups in both
    // directions; -1 stands for a name that isn't known.
    const auto fieldName = [](int i) { return QStringLiteral("DragTweak%1").arg(i); };
    const auto groupName = [](int i) { return QStringLiteral("group%1").arg(i); };
    const auto fieldNamed = [](const QString& n) {
        return n.startsWith(QLatin1String("DragTweak")) ? n.mid(9).toInt() : -1;
    };
    const auto groupNamed = [](const QString& n) {
        return n.startsWith(QLatin1String("group")) ? n.mid(5).toInt() : -1;
    };
    TieMap map;
    map.Learn(0, 74, FieldA);
    map.Learn(15, 0, ResetGroup2);
    map.Learn(9, 127, SwitchAB);
    map.Learn(2, 10, FieldB);
    map.SetMode(3, Mode::RelativeTwosComplement);
    const QString text = map.Save(fieldName, groupName);
    // Channels are 0 to 15 in the map but 1 to 16 in the text, so channel 15 is written as 16.
    EXPECT_EQ(text, QStringLiteral("1 74 absolute field DragTweak3\n"
                                   "16 0 absolute reset group2\n"
                                   "10 127 absolute switchab\n"
                                   "3 10 relative field DragTweak7\n"));
    EXPECT_EQ(TieMap::Load(text, fieldNamed, groupNamed), map);

    const QString bad = QStringLiteral("0 74 absolute field DragTweak3\n" // channel 0
                                       "17 74 absolute field DragTweak3\n"
                                       "1 128 absolute field DragTweak3\n"
                                       "1 x absolute field DragTweak3\n"
                                       "1 5 sideways field DragTweak3\n"
                                       "1 5 absolute field Nowhere\n"
                                       "1 5 absolute launch group1\n"
                                       "1 5 absolute random\n"
                                       "1 5 absolute switchab extra\n"
                                       "garbage\n"
                                       "  2   6  offset64   send   group4  \n"
                                       "2 6 absolute field DragTweak1\n"); // later line wins
    // A line that can't be read is dropped without failing the rest. Of the two readable ones,
    // both for channel 2 and controller 6, the later replaces the earlier, and extra spaces do no
    // harm.
    const TieMap loaded = TieMap::Load(bad, fieldNamed, groupNamed);
    ASSERT_EQ(loaded.List().size(), 1u);
    EXPECT_EQ(loaded.List()[0],
              (ControllerTies::Tie{1, 6, Target{TargetKind::Field, 1}, Mode::Absolute}));
}

// A small model: fields 0..9, each with its own list length and value.
struct Fields {
    // With 128 entries an absolute value is its own entry, so the numbers fed in the tests below
    // can be compared with the field directly.
    std::vector<int> values = std::vector<int>(10, 0);
    std::vector<int> counts = std::vector<int>(10, 128);
    // The function reads through this when it is called, so the player sees the value as it is at
    // that message; the Fields object must outlive it.
    Player::Read valueOf() {
        return [this](int f) { return values[std::size_t(f)]; };
    }
    Player::Read countOf() {
        return [this](int f) { return counts[std::size_t(f)]; };
    }
    // Feeds one message and applies a move, as the window does.
    Action feed(Player& player, int channel, int controller, int value, std::int64_t ms) {
        // The player doesn't write the field itself. Without the assignment that follows a move,
        // the next message would find the field away from the knob and pick-up would start over.
        const Action a = player.Feed(channel, controller, value, ms, valueOf(), countOf());
        if (a.kind == Action::Kind::MoveField)
            values[std::size_t(a.target.index)] = a.value;
        return a;
    }
};

TEST(ControllerPlayer, LearnThenPlayEachMode) {
    Player player;
    Fields fields;
    fields.values[3] = 64;
    // Untied: nothing, and nothing is learned without an armed target.
    EXPECT_EQ(fields.feed(player, 0, 74, 10, 0).kind, Action::Kind::Nothing);

    player.Arm(FieldA);
    const Action learned = fields.feed(player, 0, 74, 100, 0);
    EXPECT_EQ(learned.kind, Action::Kind::Learned);
    EXPECT_EQ(learned.target, FieldA);
    EXPECT_FALSE(player.Armed());
    EXPECT_EQ(fields.values[3], 64); // the learning message moves nothing

    // Absolute, with pick-up: 100 is far from 64, so it waits until the knob passes 64.
    EXPECT_EQ(fields.feed(player, 0, 74, 90, 10).kind, Action::Kind::Nothing);
    // The move from 90 to 60 passes 64. It begins a gesture although the previous message came
    // just 10 ms earlier, because a message that is still waiting for pick-up doesn't open one.
    const Action first = fields.feed(player, 0, 74, 60, 20);
    EXPECT_EQ(first.kind, Action::Kind::MoveField);
    EXPECT_TRUE(first.newGesture);
    EXPECT_EQ(fields.values[3], 60);
    EXPECT_FALSE(fields.feed(player, 0, 74, 0, 30).newGesture);
    EXPECT_EQ(fields.values[3], 0);

    // Relative, two's complement: clamps at the ends of the list.
    player.Ties().SetMode(0, Mode::RelativeTwosComplement);
    player.TiesChanged();
    fields.feed(player, 0, 74, 127, 40); // down at the first entry: no move
    EXPECT_EQ(fields.values[3], 0);
    // Five steps up from 0. With the list then cut to 6 entries, 5 is the last one and 63 more
    // steps leave the field there.
    fields.feed(player, 0, 74, 5, 50);
    EXPECT_EQ(fields.values[3], 5);
    fields.counts[3] = 6;
    fields.feed(player, 0, 74, 63, 60);
    EXPECT_EQ(fields.values[3], 5);
    // Offset 64.
    player.Ties().SetMode(0, Mode::RelativeOffset64);
    // 62 is two below 64, so the field goes from 5 to 3.
    fields.feed(player, 0, 74, 62, 70);
    EXPECT_EQ(fields.values[3], 3);
}

// Both fields start at 0 and the first knob values are 1, near enough to be picked up at once, so
// each of these messages is a move.
TEST(ControllerPlayer, GesturesAcrossFieldsAndTime) {
    Player player;
    Fields fields;
    player.Ties().Learn(0, 1, FieldA);
    player.Ties().Learn(0, 2, FieldB);
    EXPECT_TRUE(fields.feed(player, 0, 1, 1, 0).newGesture);
    EXPECT_EQ(player.GestureEnded(499), -1);
    EXPECT_FALSE(fields.feed(player, 0, 1, 2, 499).newGesture);
    // Another field's knob ends the first gesture.
    const Action other = fields.feed(player, 0, 2, 1, 600);
    EXPECT_TRUE(other.newGesture);
    // Only 101 ms have passed since FieldA's last move, so it is the other knob and not the gap
    // that ends the gesture. That end is told in the new move's action; GestureEnded later reports
    // only field 7, FieldB.
    EXPECT_EQ(other.endedField, 3); // FieldA
    // FieldB last moved at 600, so 1099 is one millisecond short of the gap. The end is reported
    // once, which lets the caller ask again at any later time without finishing the field twice.
    EXPECT_EQ(player.GestureEnded(1099), -1);
    EXPECT_EQ(player.GestureEnded(1100), 7);
    EXPECT_EQ(player.GestureEnded(5000), -1); // told once
    EXPECT_TRUE(fields.feed(player, 0, 2, 2, 5000).newGesture);
}

TEST(ControllerPlayer, CommandsRunOnAPress) {
    Player player;
    Fields fields;
    player.Ties().Learn(0, 20, ResetGroup2);
    player.Ties().Learn(0, 21, SwitchAB);
    player.Ties().SetMode(1, Mode::RelativeOffset64);
    struct Message {
        int controller, value;
        bool runs;
    };
    // A button runs its command when it goes from released to pressed, so a repeated 127 does
    // nothing until a 0 has come between. An encoder has no release: 65 and 66 each run the
    // command once, whatever the number of steps, and 63, a step down, doesn't.
    const Message messages[] = {
        {20, 127, true}, {20, 127, false},                 // held down: once
        {20, 0, false},  {20, 64, true},                   // released, pressed again
        {21, 65, true},  {21, 63, false},  {21, 66, true}, // an encoder: each turn up
    };
    for (const Message& m : messages) {
        // Every message comes at 0 ms, so it is the values and not the time between them that
        // decide whether a command runs.
        const Action a = fields.feed(player, 0, m.controller, m.value, 0);
        EXPECT_EQ(a.kind == Action::Kind::RunCommand, m.runs) << m.controller << " " << m.value;
        if (m.runs) {
            EXPECT_EQ(a.target, m.controller == 20 ? ResetGroup2 : SwitchAB);
        }
    }
}

} // namespace
