/*
 * Checks the arithmetic behind a value field's steps, with plain integers and no widget. The drag
 * table goes through Drag and then Clamp, which together give the entry a field would show. Motion
 * is tested apart from them: it turns a pixel distance into a direction and a carry. Qualifies is
 * the test of which button and modifier sets may drag, and KeypadStep is tested through Clamp as
 * well. No state passes from one case to the next.
 */
#include "core/DragStep.h"

#include <gtest/gtest.h>

namespace {

// One row is a whole drag step: where the field stands, how far the pointer is from the last
// stepped x, and what is held. Drag takes x and lastDragX here as a direction, so 11 against 10 is
// enough for a step of one or, with Shift, ten.
struct DragCase {
    const char* name;
    int position; // -1: caption not in the list
    int count;
    int x;
    int lastDragX;
    TShiftState shift;
    bool allowLoop;
    int shown; // the entry shown after the step is written (-1: nothing can be shown)
};

// Right means x > lastDragX. `shown` is the clamped result, as the field displays it.
const DragCase dragCases[] = {
    {"right steps one", 5, 128, 11, 10, ssLeft, false, 6},
    {"left steps one", 5, 128, 9, 10, ssLeft, false, 4},
    {"same x does not step", 5, 128, 10, 10, ssLeft, false, 5},
    {"right at the last entry stays", 127, 128, 11, 10, ssLeft, false, 127},
    {"left at the first entry stays", 0, 128, 9, 10, ssLeft, false, 0},
    {"right at the last entry wraps with loop", 127, 128, 11, 10, ssLeft, true, 0},
    {"left at the first entry wraps with loop", 0, 128, 9, 10, ssLeft, true, 127},
    {"shift right steps ten", 50, 128, 11, 10, ssLeft | ssShift, false, 60},
    {"shift right at 117 reaches the end", 117, 128, 11, 10, ssLeft | ssShift, false, 127},
    {"shift right at 118 stays", 118, 128, 11, 10, ssLeft | ssShift, false, 118},
    {"shift right at 120 wraps with loop", 120, 128, 11, 10, ssLeft | ssShift, true, 0},
    {"shift left at 25 steps ten", 25, 128, 9, 10, ssLeft | ssShift, false, 15},
    {"shift left at 7 lands on the first", 7, 128, 9, 10, ssLeft | ssShift, false, 0},
    {"unknown caption right shows the first", -1, 128, 11, 10, ssLeft, false, 0},
    {"unknown caption shift right shows entry 9", -1, 10, 11, 10, ssLeft | ssShift, false, 9},
    {"unknown caption shift right, short list", -1, 9, 11, 10, ssLeft | ssShift, false, -1},
    {"unknown caption left stays", -1, 128, 9, 10, ssLeft, false, -1},
    {"unknown caption left wraps with loop", -1, 128, 9, 10, ssLeft, true, 127},
    {"empty list right", -1, 0, 11, 10, ssLeft, true, -1},
    {"empty list left", -1, 0, 9, 10, ssLeft, true, -1},
};

class DragStepTable : public testing::TestWithParam<DragCase> {};

// Runs once per row. A caption outside the list counts as -1, so a Shift step right gives -1 + 10
// = 9: the last entry of a list of 10, but out of reach in a list of 9, where nothing changes.
TEST_P(DragStepTable, ShowsExpectedEntry) {
    const DragCase& c = GetParam();
    const DragStep::Result r =
        DragStep::Drag(c.position, c.count, c.x, c.lastDragX, c.shift, c.allowLoop);
    // Clamp is applied just when a change is reported; otherwise -1 would be turned into entry 0
    // and an unknown caption would seem to move.
    const int shown = r.changes ? DragStep::Clamp(r.position, c.count) : c.position;
    EXPECT_EQ(shown, c.shown);
    // A refused step must hand back the position it was given, including -1.
    if (!r.changes) {
        EXPECT_EQ(r.position, c.position);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DragStepTable, testing::ValuesIn(dragCases),
                         [](const testing::TestParamInfo<DragCase>& param) {
                             std::string name = param.param.name;
                             // googletest accepts letters, digits and underscores in these names,
                             // so the rest becomes underscores. Row names must stay distinct after
                             // that, or registration fails.
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The set must match exactly: one extra button or modifier refuses the drag, and Shift without the
// left button is not enough.
TEST(DragStep, QualifiesOnlyLeftOrLeftWithShift) {
    const struct {
        TShiftState shift;
        bool qualifies;
    } cases[] = {
        {ssLeft, true},
        {ssLeft | ssShift, true},
        {0, false},
        {ssShift, false},
        {ssLeft | ssCtrl, false},
        {ssLeft | ssAlt, false},
        {ssLeft | ssRight, false},
        {ssLeft | ssMiddle, false},
        {ssLeft | ssShift | ssCtrl, false},
        {ssRight, false},
        {ssMiddle, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragStep::Qualifies(c.shift), c.qualifies) << "shift " << c.shift;
}

// A step takes the zoom's hundredths of a pixel; one move makes one step at most, and what
// it went beyond (less than a step) counts towards the next move in the same direction.
TEST(DragStep, MotionStepsPerTheZoomedDistance) {
    // At 125 %, 2 pixels are 200 hundredths: one step of 125 leaves 75. One more pixel makes 75 +
    // 100 = 175, a step with 50 left. A move too short for a step adds nothing to the carry, so
    // the caller has to keep measuring from the old x.
    const struct {
        int dx, carried, zoom;
        DragStep::Travel travel;
    } cases[] = {
        {1, 0, 100, {1, 0}},     {-1, 0, 100, {-1, 0}},       {0, 0, 100, {0, 0}},
        {10, 0, 100, {1, 99}},   {-1, 99, 100, {-1, 0}},      {1, 0, 200, {0, 0}},
        {-1, 0, 200, {0, 0}},    {2, 0, 200, {1, 0}},         {-2, 0, 200, {-1, 0}},
        {3, 0, 200, {1, 100}},   {1, 100, 200, {1, 0}},       {-1, 100, 200, {0, 0}},
        {-2, 100, 200, {-1, 0}}, {10, 0, 200, {1, 199}},      {0, 150, 200, {0, 150}},
        {1, 0, 125, {0, 0}},     {2, 0, 125, {1, 75}},        {1, 75, 125, {1, 50}},
        {1, 25, 125, {1, 0}},    {-2, 75, 125, {-1, -75}},    {2, 0, 300, {0, 0}},
        {3, 0, 300, {1, 0}},     {-4, -200, 300, {-1, -299}},
    };
    for (const auto& c : cases) {
        const DragStep::Travel t = DragStep::Motion(c.dx, c.carried, c.zoom);
        EXPECT_EQ(t.direction, c.travel.direction)
            << c.dx << " px, " << c.carried << " carried, at " << c.zoom << " %";
        EXPECT_EQ(t.carry, c.travel.carry)
            << c.dx << " px, " << c.carried << " carried, at " << c.zoom << " %";
    }
}

// An unknown caption lands on entry 0 in either direction, while an empty list gives -1 because no
// entry can be shown.
TEST(DragStep, KeypadStepIsClampedIntoTheList) {
    const struct {
        int position, delta, count, shown;
    } cases[] = {
        {5, 1, 10, 6},  {5, -1, 10, 4},  {9, 1, 10, 9},  {0, -1, 10, 0},
        {-1, 1, 10, 0}, {-1, -1, 10, 0}, {-1, 1, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragStep::Clamp(DragStep::KeypadStep(c.position, c.delta), c.count), c.shown)
            << c.position << " " << c.delta << " of " << c.count;
}

} // namespace
