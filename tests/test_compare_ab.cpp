#include "core/CompareAB.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Values = Sound;

Values withField(Values values, int field, int entry) {
    values[std::size_t(field)] = entry;
    return values;
}

// A run of holds, edits and switches, each followed by what is heard, the status, the two
// sounds as the field 5 holds them, and when A last changed (step i ends at second i). The model's
// values are `now`: a switch shows what it returns, an edit changes `now` whichever sound is heard.
TEST(CompareAB, HoldEditAndSwitchKeepBothSounds) {
    enum class Op { Hold, Edit, Switch };
    const struct {
        Op op;
        int entry; // for Edit: the entry field 5 takes
        CompareAB::Heard heard;
        const char* status;
        int a, b;    // field 5 of A and of B
        int changed; // the second at which A last changed, noted after every step; -1: never
    } steps[] = {
        {Op::Switch, 0, CompareAB::Heard::Nothing, "", 10, 10, -1}, // nothing held: no change
        {Op::Hold, 0, CompareAB::Heard::B, "B", 10, 10, 1},
        {Op::Edit, 20, CompareAB::Heard::B, "B (edited)", 10, 20, 1},
        {Op::Switch, 0, CompareAB::Heard::A, "A", 10, 20, 1},
        {Op::Edit, 30, CompareAB::Heard::A, "A", 30, 20, 4}, // editing while A is heard edits A
        {Op::Switch, 0, CompareAB::Heard::B, "B (edited)", 30, 20, 4},
        {Op::Edit, 30, CompareAB::Heard::B, "B", 30, 30, 4}, // edited back to A's sound
        {Op::Edit, 40, CompareAB::Heard::B, "B (edited)", 30, 40, 4},
        {Op::Switch, 0, CompareAB::Heard::A, "A", 30, 40, 4},
        // Holding while A is heard makes A the new start; the B of before is dropped.
        {Op::Hold, 0, CompareAB::Heard::B, "B", 30, 30, 9},
        {Op::Switch, 0, CompareAB::Heard::A, "A", 30, 30, 9},
    };
    CompareAB compare;
    Values now{};
    now[5] = 10;
    now[7] = 3; // a field no step touches stays in both sounds
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        switch (s.op) {
        case Op::Hold:
            compare.Hold(now, QTime(10, 0, i - 1));
            break;
        case Op::Edit:
            now = withField(now, 5, s.entry);
            break;
        case Op::Switch:
            now = compare.Switch(now);
            break;
        }
        compare.Notice(now, QTime(10, 0, i - 1));
        EXPECT_EQ(compare.AChanged(), s.changed < 0 ? QTime() : QTime(10, 0, s.changed));
        EXPECT_EQ(compare.Current(), s.heard);
        EXPECT_EQ(compare.Status(now).toStdString(), s.status);
        EXPECT_EQ(compare.A(now)[5], s.a);
        EXPECT_EQ(compare.B(now)[5], s.b);
        EXPECT_EQ(compare.A(now)[7], 3);
        EXPECT_EQ(compare.B(now)[7], 3);
    }
}

TEST(CompareAB, ASwitchSendsOnlyTheFieldsThatDiffer) {
    CompareAB compare;
    EXPECT_TRUE(compare.Differing(Values{}).empty()); // nothing held
    Values now{};
    compare.Hold(now);
    EXPECT_TRUE(compare.Differing(now).empty());
    now = withField(withField(withField(now, 90, 1), 3, 7), 115, 2);
    EXPECT_EQ(compare.Differing(now), (std::vector<int>{3, 90, 115})); // the window's order
    const Values a = compare.Switch(now);
    EXPECT_EQ(a, Values{});
    EXPECT_EQ(compare.Differing(a), (std::vector<int>{3, 90, 115}));
}

} // namespace
