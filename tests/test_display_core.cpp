/*
 * Checks the plain functions behind the display: the choice of Qt platform, the zoom arithmetic
 * and the reading order of boxes. They take what they need as arguments, environment values and
 * screen sizes included, so no window has to exist. For zoom, a stored percentage is first
 * checked, rectangles and sizes are then scaled by it, texts that grew too wide are moved, and the
 * largest usable step is found for a screen.
 */
#include "core/DisplayPlatform.h"
#include "core/ReadingOrder.h"
#include "core/Zoom.h"

#include <gtest/gtest.h>

namespace {

// Qt tries the platforms in such a list from left to right, so Wayland remains the fallback when
// X11 cannot start. The list is given only when both displays are set and the user named no
// platform; the user's value wins even when it is one of the two.
TEST(DisplayPlatform, WaylandWithXWaylandRunsOnX11UnlessTheUserChose) {
    const struct {
        const char* wayland;
        const char* display;
        const char* qpa;
        const char* platform; // empty: Qt's own choice
    } cases[] = {
        {"wayland-0", ":0", "", "xcb;wayland"},
        {"wayland-0", "", "", ""},
        {"", ":0", "", ""},
        {"", "", "", ""},
        {"wayland-0", ":0", "wayland", ""},
        {"wayland-0", ":0", "xcb", ""},
        {"", ":0", "offscreen", ""},
    };
    for (const auto& c : cases) {
        const DisplayPlatform::Environment environment{
            QLatin1String(c.wayland), QLatin1String(c.display), QLatin1String(c.qpa)};
        EXPECT_EQ(DisplayPlatform::Choose(environment), QLatin1String(c.platform))
            << "WAYLAND_DISPLAY=" << c.wayland << " DISPLAY=" << c.display
            << " QT_QPA_PLATFORM=" << c.qpa;
    }
}

TEST(DisplayPlatform, UnderWineTextIsDrawnWithFreeTypeUnlessTheUserChose) {
    // An empty setting counts as no choice by the user. A setting that is present gives an empty
    // answer, which leaves it in force.
    EXPECT_EQ(DisplayPlatform::ChooseOnWindows(true, {}), "windows:fontengine=freetype");
    EXPECT_EQ(DisplayPlatform::ChooseOnWindows(true, "offscreen"), QString());
    EXPECT_EQ(DisplayPlatform::ChooseOnWindows(false, {}), QString());
}

TEST(DisplayPlatform, OnlyWaylandKeepsThePointerWhereItIs) {
    // The suffix and the capital letter matter here: an exact comparison with "wayland" would miss
    // two of these names.
    for (const char* name : {"wayland", "wayland-egl", "Wayland"})
        EXPECT_FALSE(DisplayPlatform::CanMovePointer(QLatin1String(name))) << name;
    for (const char* name : {"xcb", "offscreen", "windows", "cocoa"})
        EXPECT_TRUE(DisplayPlatform::CanMovePointer(QLatin1String(name))) << name;
}

// A value that is no step is not moved to the nearest step or limit: 130 does not become 125, and
// 325 does not become 300.
TEST(Zoom, StoredValuesOutsideTheStepsGiveActualSize) {
    const struct {
        int stored, taken;
    } cases[] = {{100, 100}, {125, 125}, {200, 200}, {300, 300}, {0, 100},
                 {75, 100},  {130, 100}, {299, 100}, {325, 100}, {-100, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(Zoom::FromStored(c.stored), c.taken) << c.stored;
}

TEST(Zoom, RectanglesThatMeetStillMeet) {
    // Two fields side by side at odd places: scaling each size alone would open a gap or an
    // overlap between them at 125 %.
    const QRect left(3, 5, 41, 13);
    // The left field covers 3 to 43, as QRect::right() is x + width - 1, so both share the edge
    // 44. At 125 % that edge must land on 55 for both.
    const QRect right(44, 5, 41, 13);
    for (int percent = Zoom::Minimum; percent <= Zoom::Maximum; percent += Zoom::Step) {
        const QRect a = Zoom::Scale(left, percent);
        const QRect b = Zoom::Scale(right, percent);
        EXPECT_EQ(a.right() + 1, b.left()) << percent;
        EXPECT_EQ(a.top(), b.top()) << percent;
        // An edge scaled as part of a rectangle must agree with the same coordinate scaled alone:
        // 44 + 41 = 85.
        EXPECT_EQ(b.right() + 1, Zoom::Scale(85, percent)) << percent;
    }
    EXPECT_EQ(Zoom::Scale(QRect(10, 20, 40, 13), 200), QRect(20, 40, 80, 26));
    EXPECT_EQ(Zoom::Scale(QRect(-3, 0, 7, 13), 100), QRect(-3, 0, 7, 13));
}

// When a line has no room for its gaps they close: widths 30, 30 and 39 fill the 99 from 1 to 100,
// which gives 1, 31 and 61. Widths 50 and 60 do not fit at all, so the first stops at 1, the
// second goes to 100 - 60 = 40, and they overlap.
TEST(Zoom, TextsReachingPastTheirContainerMoveLeftAndPushOnlyTheirNeighbours) {
    // A group whose inside runs from 1 to 100 (the first x past it), texts 10 high, a gap of 4.
    const struct {
        const char* what;
        std::vector<QRect> texts;
        // A text at 70, 40 wide, would end at 110 and goes to 100 - 40 = 60. A neighbour 35 wide
        // that ended at 65 had a gap of 5 and keeps the least, 4: 60 - 4 - 35 = 21. One 38 wide
        // that ended at 68 had only 2 and keeps that: 60 - 2 - 38 = 20. Texts that overlap or
        // touch to begin with get the full 4.
        std::vector<int> lefts;
    } cases[] = {
        {"all fit: nothing moves", {{10, 0, 30, 10}, {60, 0, 40, 10}}, {10, 60}},
        {"past the edge: just inside it", {{70, 0, 40, 10}}, {60}},
        {"a neighbour close by keeps the gap", {{30, 0, 35, 10}, {70, 0, 40, 10}}, {21, 60}},
        {"a neighbour far enough stays", {{10, 0, 30, 10}, {70, 0, 40, 10}}, {10, 60}},
        {"a gap smaller than the least is kept", {{30, 0, 38, 10}, {70, 0, 40, 10}}, {20, 60}},
        {"a text on another line stays", {{50, 10, 40, 10}, {70, 0, 40, 10}}, {50, 60}},
        {"two that meet in this font part", {{20, 0, 40, 10}, {50, 0, 20, 10}}, {6, 50}},
        {"two that touch part", {{10, 0, 40, 10}, {50, 0, 20, 10}}, {6, 50}},
        {"a full line closes its gaps",
         {{1, 0, 30, 10}, {35, 0, 30, 10}, {70, 0, 39, 10}},
         {1, 31, 61}},
        {"a line wider than the group stops at its left",
         {{5, 0, 50, 10}, {40, 0, 60, 10}},
         {1, 40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zoom::KeepInside(c.texts, 1, 100, 4), c.lefts) << c.what;
}

TEST(Zoom, TheLargestStepThatFitsTheScreen) {
    // The main window at 100 % and the usual frame.
    const QSize window(706, 542);
    // Added after scaling, as the frame does not grow with the zoom. At 175 % the window is about
    // 1236 by 949, with the frame 1244 by 976, which fits 1280 by 1024.
    const QSize frame(8, 27);
    const struct {
        QSize available;
        int largest;
    } cases[] = {
        {{3840, 2160}, 300},
        {{1280, 1024}, 175}, // 200 % is 1412 wide
        {{1920, 1080}, 175}, // too low for 200 %
        {{1920, 1200}, 200},
        {{1420, 1111}, 200}, // exactly the frame at 200 %: 1412 + 8 by 1084 +
                             // 27
        {{1419, 1111}, 175},
        {{1420, 1110}, 175},
        {{800, 600}, 100},
        {{640, 480}, 100}, // nothing fits: actual size all the same
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zoom::Largest(window, frame, c.available), c.largest)
            << c.available.width() << " x " << c.available.height();
    // Rounded up, never down: a box that holds text is never a pixel short.
    EXPECT_EQ(Zoom::ScaleUp(97, 125), 122);
    // Exactly 120, so nothing is added; 97 gives 121.25 and becomes 122, and 17 at 150 % gives
    // 25.5 and becomes 26.
    EXPECT_EQ(Zoom::ScaleUp(96, 125), 120);
    EXPECT_EQ(Zoom::ScaleUp(17, 150), 26);
}

TEST(ReadingOrder, RowsTopToBottomEachLeftToRightGroupByGroup) {
    using ReadingOrder::Box;
    const struct {
        const char* what;
        // The first number of a box is its group, which counts before its place: group 0 at height
        // 60 is read before group 1 at height 0.
        std::vector<Box> boxes;
        // Positions in boxes, in the order they are read.
        std::vector<int> order;
    } cases[] = {
        {"one row out of order",
         {{0, {90, 17, 40, 13}}, {0, {10, 17, 40, 13}}, {0, {50, 17, 40, 13}}},
         {1, 2, 0}},
        {"two rows, the lower one given first",
         {{0, {10, 41, 40, 13}}, {0, {50, 17, 40, 13}}, {0, {10, 17, 40, 13}}},
         {2, 1, 0}},
        // A box set lower than the row but overlapping its height is read with it, at its
        // place from the left; one just under the row starts the next.
        {"a box lower but overlapping",
         {{0, {53, 17, 40, 13}}, {0, {7, 27, 40, 13}}, {0, {93, 17, 40, 13}}, {0, {7, 30, 40, 13}}},
         {1, 0, 2, 3}},
        {"rows of different heights",
         {{0, {100, 2, 20, 30}}, {0, {10, 20, 40, 13}}, {0, {60, 40, 40, 13}}},
         {1, 0, 2}},
        {"groups in their order, whatever their places",
         {{1, {0, 0, 40, 13}}, {0, {50, 60, 40, 13}}, {0, {0, 60, 40, 13}}, {1, {50, 0, 40, 13}}},
         {2, 1, 0, 3}},
        {"level boxes keep their given order",
         {{0, {10, 5, 40, 13}}, {0, {10, 5, 40, 13}}},
         {0, 1}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingOrder::Of(c.boxes), c.order) << c.what;
}

} // namespace
