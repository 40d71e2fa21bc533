#include "core/DisplayPlatform.h"
#include "core/Zoom.h"

#include <gtest/gtest.h>

namespace {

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

TEST(DisplayPlatform, OnlyWaylandKeepsThePointerWhereItIs) {
    for (const char* name : {"wayland", "wayland-egl", "Wayland"})
        EXPECT_FALSE(DisplayPlatform::CanMovePointer(QLatin1String(name))) << name;
    for (const char* name : {"xcb", "offscreen", "windows", "cocoa"})
        EXPECT_TRUE(DisplayPlatform::CanMovePointer(QLatin1String(name))) << name;
}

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
    const QRect right(44, 5, 41, 13);
    for (int percent = Zoom::Minimum; percent <= Zoom::Maximum; percent += Zoom::Step) {
        const QRect a = Zoom::Scale(left, percent);
        const QRect b = Zoom::Scale(right, percent);
        EXPECT_EQ(a.right() + 1, b.left()) << percent;
        EXPECT_EQ(a.top(), b.top()) << percent;
        EXPECT_EQ(b.right() + 1, Zoom::Scale(85, percent)) << percent;
    }
    EXPECT_EQ(Zoom::Scale(QRect(10, 20, 40, 13), 200), QRect(20, 40, 80, 26));
    EXPECT_EQ(Zoom::Scale(QRect(-3, 0, 7, 13), 100), QRect(-3, 0, 7, 13));
}

} // namespace
