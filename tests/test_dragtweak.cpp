/*
 * Drives a real TDragTweak inside a shown window with synthetic mouse and key events, then
 * compares its position, look and callbacks with what is expected. The fixture hooks the field's
 * callbacks and turns each call into a line of text in one log, so the order of events is tested
 * along with their content. Tests clear the log after their own preparation, since focus changes
 * are logged too. The last two groups need no window: they test the conversion of Qt keys,
 * modifiers and buttons into the codes and masks which the callbacks receive.
 */
#include "app/TApplication.h"
#include "controls/TDragTweak.h"
#include "controls/VirtualKey.h"
#include "core/Errors.h"
#include "support/Mouse.h"

#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives log lines a readable button name. The switch has no default, so a value outside the three
// falls through to the question mark instead of leaving the function without a result.
std::string buttonName(TMouseButton b) {
    switch (b) {
    case TMouseButton::mbLeft:
        return "mbLeft";
    case TMouseButton::mbRight:
        return "mbRight";
    case TMouseButton::mbMiddle:
        return "mbMiddle";
    }
    return "?";
}

// Builds the list "0", "1", and so on, so an entry's text equals its index and a caption can be
// read as a position. A count of 0 gives an empty list.
QStringList numbers(int count) {
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(QString::number(i));
    return items;
}

// One field on a shown, active window, every event of it written to `log`.
class DragTweakTest : public testing::Test {
protected:
    // The order matters: the window is shown and active before focus is set, and the callbacks are
    // hooked up last, so creating the field leaves nothing in the log.
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->setGeometry(100, 100, 300, 200);
        // A second widget that can hold the focus, so that tests can take it away from the field
        // and see the field react.
        other = new QLineEdit(host.get());
        other->setGeometry(100, 100, 80, 20);
        tweak = new TDragTweak(host.get());
        // The field is 40 by 13 pixels at 10,10 in its parent. Tests rely on this size: x = 60 or
        // 80 is outside the field, and 5,5 is inside.
        tweak->setGeometry(10, 10, 40, 13);
        host->show();
        host->activateWindow();
        // Focus events depend on an active window. A fatal failure here makes googletest skip the
        // test body, so a desktop that refuses activation shows up as this failure and not as many
        // odd ones.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        // The field starts without focus, so the first press in a test logs an enter line.
        other->setFocus();

        tweak->OnMouseDown = [this](TDragTweak*, TMouseButton b, TShiftState s, int x, int y) {
            add("down " + buttonName(b), s, x, y);
        };
        tweak->OnMouseUp = [this](TDragTweak*, TMouseButton b, TShiftState s, int x, int y) {
            add("up " + buttonName(b), s, x, y);
        };
        // Logs the position as the callback sees it, which shows whether the callback ran before
        // or after the step.
        tweak->OnMouseMove = [this](TDragTweak* t, TShiftState s, int x, int y) {
            add("move at " + std::to_string(t->Position()), s, x, y);
        };
        tweak->OnKeypadStep = [this](TDragTweak* t) {
            log.push_back("keypad step at " + std::to_string(t->Position()));
        };
        tweak->OnClick = [this](TDragTweak*) { log.push_back("click"); };
        tweak->OnDblClick = [this](TDragTweak*) { log.push_back("dblclick"); };
        // The bold flag is read inside the callback, so the log shows that the font had already
        // changed when the callback ran.
        tweak->OnEnter = [this](TDragTweak* t) {
            log.push_back(std::string("enter bold=") + (t->font().bold() ? "1" : "0"));
        };
        tweak->OnExit = [this](TDragTweak* t) {
            log.push_back(std::string("exit bold=") + (t->font().bold() ? "1" : "0"));
        };
        tweak->onKeyUp = [this](TDragTweak* t, std::uint16_t& key, TShiftState) {
            log.push_back("keyup " + std::to_string(key) + " at " + std::to_string(t->Position()));
        };
        // Key presses stay out of the log unless a test sets zeroKeyDown; otherwise each keypad
        // test would have to expect these lines as well.
        tweak->onKeyDown = [this](TDragTweak* t, std::uint16_t& key, TShiftState) {
            if (!zeroKeyDown)
                return;
            log.push_back("keydown " + std::to_string(key) + " at " +
                          std::to_string(t->Position()));
            // The key is passed by reference, and setting it to 0 tells the field to drop the
            // press.
            key = 0;
        };
        log.clear();
    }

    // Writes the shift state as its number, so expected lines are built from the same flags with
    // std::to_string. Coordinates are local to the field and may be negative or beyond its size.
    void add(const std::string& what, TShiftState s, int x, int y) {
        log.push_back(what + " shift=" + std::to_string(s) + " " + std::to_string(x) + "," +
                      std::to_string(y));
    }

    // The field's mouse events, from tests/support/Mouse.h.
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers, QPoint local) {
        Mouse::Send(tweak, type, local, button, buttons, modifiers);
    }
    // The held argument names other buttons already down, as when the right button is pressed
    // during a left drag.
    void press(Qt::MouseButton b, QPoint at, Qt::MouseButtons held = {}) {
        Mouse::Press(tweak, b, at, Qt::NoModifier, held);
    }
    void release(Qt::MouseButton b, QPoint at, Qt::MouseButtons held = {}) {
        Mouse::Release(tweak, b, at, Qt::NoModifier, held);
    }
    void move(Qt::MouseButtons held, Qt::KeyboardModifiers mods, QPoint at) {
        Mouse::Move(tweak, at, held, mods);
    }
    // sendEvent delivers the event straight to the field before it returns, whether or not the
    // field has focus, so the log can be checked on the next line.
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers mods, bool autoRepeat = false) {
        QKeyEvent event(type, k, mods, QString(), autoRepeat);
        QApplication::sendEvent(tweak, &event);
    }

    // The window owns both child widgets and deletes them with itself, which is why the two
    // pointers below are plain ones.
    std::unique_ptr<QWidget> host;
    QLineEdit* other = nullptr;
    TDragTweak* tweak = nullptr;
    std::vector<std::string> log;
    // Switches the key-down callback from ignoring presses to logging and swallowing them.
    bool zeroKeyDown = false;
};

using Log = std::vector<std::string>;

// Uses a field of its own because SetUp has already resized the shared one. ClickFocus is what
// keeps the field out of the Tab chain while a click still focuses it, and -1 means the initial
// caption is not in the list.
TEST_F(DragTweakTest, StartsAsABlackHandPointerFieldOutOfTheTabChain) {
    TDragTweak fresh;
    EXPECT_EQ(fresh.size(), QSize(185, 41));
    EXPECT_EQ(fresh.Color(), QColor(Qt::black));
    EXPECT_EQ(fresh.palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_EQ(fresh.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(fresh.focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(fresh.AllowReset);
    EXPECT_FALSE(fresh.AllowLoop);
    EXPECT_EQ(fresh.Position(), -1);
}

// The position is looked up from the caption and not stored apart from it. "ON" is found at 1
// although entry 2 matches exactly, because the first match without regard to case wins. "o" finds
// nothing: a whole entry must match.
TEST_F(DragTweakTest, PositionReadsFirstCaseInsensitiveMatch) {
    tweak->SetItems({"off", "On", "ON", "x"});
    const struct {
        const char* caption;
        int position;
    } cases[] = {{"on", 1}, {"ON", 1}, {"On", 1}, {"OFF", 0}, {"X", 3}, {"o", -1}, {"", -1}};
    for (const auto& c : cases) {
        tweak->SetCaption(QString::fromLatin1(c.caption));
        EXPECT_EQ(tweak->Position(), c.position) << c.caption;
    }
}

// With four entries, 200 becomes 3 and -5 becomes 0. A two-entry list therefore shows "on" for 1,
// 64 and 127 alike.
TEST_F(DragTweakTest, PositionWriteClampsAndRaisesNothing) {
    tweak->SetItems(numbers(4));
    const struct {
        int written;
        const char* shown;
    } cases[] = {{2, "2"}, {200, "3"}, {4, "3"}, {-5, "0"}, {-1, "0"}, {0, "0"}};
    for (const auto& c : cases) {
        tweak->SetPosition(c.written);
        EXPECT_EQ(tweak->Caption(), QString::fromLatin1(c.shown)) << c.written;
    }
    tweak->SetItems({"off", "on"});
    for (int v : {1, 64, 127}) {
        tweak->SetPosition(v);
        EXPECT_EQ(tweak->Caption(), "on") << v;
    }
    // Writing from code runs none of the logged callbacks, so a caller may set a value from inside
    // a handler without setting off another round of them.
    EXPECT_EQ(log, Log{});
}

// Without entries there is nothing to show in place of the old caption, so it stays, and the later
// write of position 0 changes nothing either.
TEST_F(DragTweakTest, EmptyListKeepsCaptionAndReadsMinusOne) {
    tweak->SetItems({"a", "b"});
    tweak->SetPosition(1);
    tweak->SetItems({});
    EXPECT_EQ(tweak->Caption(), "b");
    EXPECT_EQ(tweak->Position(), -1);
    tweak->SetPosition(0);
    EXPECT_EQ(tweak->Caption(), "b");
}

// An entry with line breaks is split into several: "d\r\ne" gives two, not three, since the pair
// counts as one break. An empty entry is kept as an entry, so the five strings become eight.
TEST_F(DragTweakTest, ItemsWriteCopiesLineByLineAndShowsFirstEntry) {
    tweak->SetCaption("zzz");
    tweak->SetItems({"a", "b\nc", "d\r\ne", "f\rg", ""});
    EXPECT_EQ(tweak->Items(), (QStringList{"a", "b", "c", "d", "e", "f", "g", ""}));
    EXPECT_EQ(tweak->Caption(), "a");
    // Changing the list in place leaves the caption alone.
    tweak->SetPosition(2);
    // Replacing the list through the reference skips the caption update that SetItems makes. "c"
    // is then in no entry, and the position reads -1.
    tweak->ItemsRef() = QStringList{"x", "y"};
    EXPECT_EQ(tweak->Caption(), "c");
    EXPECT_EQ(tweak->Position(), -1);
}

// One move with its held buttons and modifiers. Where the combination may not drag, both the
// position and lastDragX must stay as they were.
struct MoveCase {
    const char* name;
    Qt::MouseButtons held;
    Qt::KeyboardModifiers mods;
    QPoint to; // lastDragX is 10, y was 5
    TShiftState shift;
    int position;  // after the move, from 50
    int lastDragX; // after the move
};

// Every row expects "move at 50", whatever the position afterwards: the handler runs with the old
// value, and a caller that needs the new one has to read it later.
TEST_F(DragTweakTest, MoveRaisesOnMouseMoveBeforeItsStep) {
    const MoveCase cases[] = {
        {"left right", Qt::LeftButton, Qt::NoModifier, {20, 5}, ssLeft, 51, 20},
        {"left right, outside the field", Qt::LeftButton, Qt::NoModifier, {60, 5}, ssLeft, 51, 60},
        {"left to the left", Qt::LeftButton, Qt::NoModifier, {-30, 5}, ssLeft, 49, -30},
        {"shift left right", Qt::LeftButton, Qt::ShiftModifier, {20, 5}, ssLeft | ssShift, 60, 20},
        {"vertical only", Qt::LeftButton, Qt::NoModifier, {10, 40}, ssLeft, 50, 10},
        {"ctrl left", Qt::LeftButton, Qt::ControlModifier, {20, 5}, ssLeft | ssCtrl, 50, 10},
        {"alt left", Qt::LeftButton, Qt::AltModifier, {20, 5}, ssLeft | ssAlt, 50, 10},
        {"left and right",
         Qt::LeftButton | Qt::RightButton,
         Qt::NoModifier,
         {20, 5},
         ssLeft | ssRight,
         50,
         10},
        {"left and middle",
         Qt::LeftButton | Qt::MiddleButton,
         Qt::NoModifier,
         {20, 5},
         ssLeft | ssMiddle,
         50,
         10},
        {"right only", Qt::RightButton, Qt::NoModifier, {20, 5}, ssRight, 50, 10},
        {"no button", Qt::NoButton, Qt::NoModifier, {20, 5}, 0, 50, 10},
        {"shift only", Qt::NoButton, Qt::ShiftModifier, {20, 5}, ssShift, 50, 10},
    };
    tweak->SetItems(numbers(128));
    for (const MoveCase& c : cases) {
        tweak->SetPosition(50);
        // Sets the reference point by hand in place of a press, so rows with no button or with the
        // right button start from the same x as the dragging ones.
        tweak->lastDragX = 10;
        log.clear();
        move(c.held, c.mods, c.to);
        const Log expected{"move at 50 shift=" + std::to_string(c.shift) + " " +
                           std::to_string(c.to.x()) + "," + std::to_string(c.to.y())};
        EXPECT_EQ(log, expected) << c.name;
        EXPECT_EQ(tweak->Position(), c.position) << c.name;
        // A refused move keeps 10 here, so its distance is not marked as used. The vertical move
        // ends at x = 10 and has no distance to step by.
        EXPECT_EQ(tweak->lastDragX, c.lastDragX) << c.name;
    }
}

// The three drags give 100 - 10 = 90, then 91, then 92. The middle one travels 270 pixels and
// still steps once, because one move makes at most one step.
TEST_F(DragTweakTest, TheFirstMoveOfADragStepsByWhereItWentFromThePress) {
    tweak->SetItems(numbers(128));
    tweak->SetPosition(100);
    // A Shift-drag one move to the left lowers the value, whatever came before.
    press(Qt::LeftButton, {20, 5});
    move(Qt::LeftButton, Qt::ShiftModifier, {15, 5});
    release(Qt::LeftButton, {15, 5});
    EXPECT_EQ(tweak->Position(), 90);
    // A later drag pressed left of where the last one ended still steps up to the right.
    press(Qt::LeftButton, {30, 5});
    move(Qt::LeftButton, Qt::NoModifier, {300, 5});
    release(Qt::LeftButton, {300, 5});
    // The previous drag ended at x = 300. Had the press not set a new reference, the move to 8
    // would count as leftward and lower the value.
    press(Qt::LeftButton, {5, 5});
    move(Qt::LeftButton, Qt::NoModifier, {8, 5});
    release(Qt::LeftButton, {8, 5});
    EXPECT_EQ(tweak->Position(), 92);
}

// Starts one entry below the end, so the first move reaches 127 and the next two show that the
// field stays there without looping while its callback still runs.
TEST_F(DragTweakTest, DragHidesThePointerAndPutsItBackAtThePressPoint) {
    tweak->SetItems(numbers(128));
    tweak->SetPosition(126);
    const QPoint pressAt = tweak->mapToGlobal(QPoint(5, 5));
    // Puts the real pointer at the press point, since both pressPoint and the restored pointer are
    // compared with this screen position.
    QCursor::setPos(pressAt);
    press(Qt::LeftButton, {5, 5});
    EXPECT_TRUE(tweak->hasFocus());
    EXPECT_EQ(tweak->pressPoint, pressAt);
    EXPECT_EQ(tweak->cursor().shape(), Qt::BlankCursor);

    // The hidden pointer travels far outside the field; moves keep stepping.
    QCursor::setPos(pressAt + QPoint(400, 300));
    move(Qt::LeftButton, Qt::NoModifier, {200, 80});
    move(Qt::LeftButton, Qt::NoModifier, {400, 300});
    move(Qt::LeftButton, Qt::NoModifier, {500, 300});
    EXPECT_EQ(tweak->Position(), 127);
    EXPECT_EQ(tweak->cursor().shape(), Qt::BlankCursor);
    // The release comes far from the field, yet it must still end the drag: it puts the pointer
    // back and restores the hand cursor.
    release(Qt::LeftButton, {500, 300});

    EXPECT_EQ(QCursor::pos(), pressAt);
    EXPECT_EQ(tweak->cursor().shape(), Qt::PointingHandCursor);
    const std::string L = std::to_string(ssLeft);
    // The field gets focus before its mouse-down callback runs. The release is outside the field,
    // so there is no click line, and its shift state no longer holds the left button.
    EXPECT_EQ(log, (Log{"enter bold=1", "down mbLeft shift=" + L + " 5,5",
                        "move at 126 shift=" + L + " 200,80", "move at 127 shift=" + L + " 400,300",
                        "move at 127 shift=" + L + " 500,300", "up mbLeft shift=0 500,300"}));
}

// Ten pixels are 1000 hundredths: at 125 % that is 8 steps of 125, and at 300 % it is 3 steps with
// the rest unused. With a stride of 7 at 200 %, each move covers more than one step, so ten moves
// make ten steps, while the way back by single pixels makes five.
TEST_F(DragTweakTest, ADragStepsPerTheZoomedDistance) {
    const struct {
        int zoom;
        int stride;    // pixels per move, ten moves to the right
        int steps;     // entries stepped
        int stepsBack; // then ten moves of one pixel to the left
    } cases[] = {
        {100, 1, 10, 10}, {200, 1, 5, 5},  {125, 1, 8, 8},
        {300, 1, 3, 3},   {200, 7, 10, 5}, // one step per move, however far it went
    };
    tweak->SetItems(numbers(128));
    for (const auto& c : cases) {
        tweak->Zoom = c.zoom;
        tweak->SetPosition(50);
        Mouse::DragSteps(tweak, {5, 5}, {c.stride, 0}, 10);
        EXPECT_EQ(tweak->Position(), 50 + c.steps) << c.zoom << " %, stride " << c.stride;
        Mouse::DragSteps(tweak, {5, 5}, {-1, 0}, 10);
        EXPECT_EQ(tweak->Position(), 50 + c.steps - c.stepsBack)
            << c.zoom << " %, stride " << c.stride;
    }
    // What a move went short of a step is not carried over a turn, nor into the next drag.
    tweak->Zoom = 200;
    // The four moves go 50, 51, 51, 50, 51. Keeping the spare pixel over the turn would leave
    // other values on the way.
    tweak->SetPosition(50);
    press(Qt::LeftButton, {10, 5});
    // Right 3 pixels (a step, one pixel over), left 1 (the pixel over is dropped, no step),
    // left 1 more (a step back), right 3 (a step, one pixel over).
    for (int x : {13, 12, 11, 14})
        move(Qt::LeftButton, Qt::NoModifier, {x, 5});
    release(Qt::LeftButton, {14, 5});
    EXPECT_EQ(tweak->Position(), 51);
    // The drag before ended with one pixel to spare. Added to this single pixel it would reach the
    // 2 pixels of a step and show 52, so the press has to clear it.
    press(Qt::LeftButton, {10, 5});
    move(Qt::LeftButton, Qt::NoModifier, {11, 5});
    release(Qt::LeftButton, {11, 5});
    EXPECT_EQ(tweak->Position(), 51);
}

// HidePointer is off here, as for platforms that do not let a program move the pointer. Stepping
// works as usual, from 10 to 12 in two moves, but the pointer must stay where the drag ended.
TEST_F(DragTweakTest, WhereThePointerCannotMoveADragLeavesItInSight) {
    tweak->HidePointer = false;
    tweak->SetItems(numbers(128));
    tweak->SetPosition(10);
    const QPoint pressAt = tweak->mapToGlobal(QPoint(5, 5));
    QCursor::setPos(pressAt);
    press(Qt::LeftButton, {5, 5});
    EXPECT_EQ(tweak->cursor().shape(), Qt::PointingHandCursor);
    Mouse::DragTo(tweak, {9, 5});
    Mouse::DragTo(tweak, {12, 5});
    EXPECT_EQ(tweak->Position(), 12);
    release(Qt::LeftButton, {12, 5});
    EXPECT_EQ(QCursor::pos(), tweak->mapToGlobal(QPoint(12, 5)));
    EXPECT_EQ(tweak->cursor().shape(), Qt::PointingHandCursor);
    // A drag ended early leaves the pointer where it is too.
    press(Qt::LeftButton, {12, 5});
    Mouse::DragTo(tweak, {30, 5});
    // EndDrag stands in for the release that does not come. The step already made, from 12 to 13,
    // is kept.
    tweak->EndDrag();
    EXPECT_EQ(QCursor::pos(), tweak->mapToGlobal(QPoint(30, 5)));
    EXPECT_EQ(tweak->Position(), 13);
}

// A right press takes the focus as well but raises no click. For the left button the click comes
// before the mouse-up callback, and a release at x = 80 on a field 40 wide gives the mouse-up
// alone.
TEST_F(DragTweakTest, ReleasesRaiseOnMouseUpForEveryButton) {
    const std::string L = std::to_string(ssLeft);
    const std::string R = std::to_string(ssRight);
    press(Qt::RightButton, {5, 5});
    release(Qt::RightButton, {5, 5});
    press(Qt::LeftButton, {5, 5});
    release(Qt::LeftButton, {6, 6});
    press(Qt::LeftButton, {5, 5});
    release(Qt::LeftButton, {80, 6}); // outside: no click
    // Right pressed during a left drag: the pointer stays hidden until both are up.
    press(Qt::LeftButton, {5, 5});
    press(Qt::RightButton, {5, 5}, Qt::LeftButton);
    release(Qt::RightButton, {5, 5}, Qt::LeftButton);
    EXPECT_EQ(tweak->cursor().shape(), Qt::BlankCursor);
    release(Qt::LeftButton, {5, 5});
    EXPECT_EQ(tweak->cursor().shape(), Qt::PointingHandCursor);
    // A press reports the state with its own button included, a release the state without it: the
    // right release during the left drag still shows the left button.
    EXPECT_EQ(log, (Log{"enter bold=1", "down mbRight shift=" + R + " 5,5",
                        "up mbRight shift=0 5,5", "down mbLeft shift=" + L + " 5,5", "click",
                        "up mbLeft shift=0 6,6", "down mbLeft shift=" + L + " 5,5",
                        "up mbLeft shift=0 80,6", "down mbLeft shift=" + L + " 5,5",
                        "down mbRight shift=" + std::to_string(ssLeft | ssRight) + " 5,5",
                        "up mbRight shift=" + L + " 5,5", "click", "up mbLeft shift=0 5,5"}));
}

// One keypad or ordinary key pressed and released from a given start. The sends flag says whether
// the step callback is expected, which is a separate question from whether the position changed.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    bool autoRepeat;
    int count;
    int start; // -1: a caption none of the entries
    int position;
    bool sends;
};

// The keypad steps on the press, so a screen reader that takes the press leaves nothing for
// the release to do; a held key's repeats step again, as Up and Down do.
TEST_F(DragTweakTest, KeypadPressStepsAndSendsAndTheReleaseDoesNothing) {
    // Keypad plus and minus call back even at the ends of the list, or with an empty one, where
    // the position stays. Shift does not turn the step into ten as it does in a drag. From an
    // unknown caption, plus and minus both show entry 0.
    const KeyCase cases[] = {
        {"plus", Qt::Key_Plus, Qt::KeypadModifier, false, 10, 4, 5, true},
        {"minus", Qt::Key_Minus, Qt::KeypadModifier, false, 10, 4, 3, true},
        {"plus on the last", Qt::Key_Plus, Qt::KeypadModifier, false, 10, 9, 9, true},
        {"minus on the first", Qt::Key_Minus, Qt::KeypadModifier, false, 10, 0, 0, true},
        {"shift plus steps one", Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier, false, 128,
         4, 5, true},
        {"plus, unknown caption", Qt::Key_Plus, Qt::KeypadModifier, false, 10, -1, 0, true},
        {"minus, unknown caption", Qt::Key_Minus, Qt::KeypadModifier, false, 10, -1, 0, true},
        {"plus, empty list", Qt::Key_Plus, Qt::KeypadModifier, false, 0, -1, -1, true},
        {"a repeat of a held plus", Qt::Key_Plus, Qt::KeypadModifier, true, 10, 4, 5, true},
        {"main plus", Qt::Key_Plus, Qt::ShiftModifier, false, 10, 4, 4, false},
        {"main minus", Qt::Key_Minus, Qt::NoModifier, false, 10, 4, 4, false},
        {"keypad 8", Qt::Key_8, Qt::KeypadModifier, false, 10, 4, 4, false},
        {"ctrl plus is the zoom's", Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, false,
         10, 4, 4, false},
        {"ctrl minus is the zoom's", Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier, false,
         10, 4, 4, false},
    };
    for (const KeyCase& c : cases) {
        tweak->ItemsRef() = numbers(c.count);
        // "none" matches no number in the list, which makes the position read -1.
        tweak->SetCaption(c.start < 0 ? QStringLiteral("none") : QString::number(c.start));
        tweak->setFocus();
        // Taking the focus may log an enter line, so the log is cleared after it and before the
        // key is sent.
        log.clear();
        key(QEvent::KeyPress, c.key, c.mods, c.autoRepeat);
        // Checked before the release is sent, so a step made on the release could not pass for one
        // made on the press.
        EXPECT_EQ(tweak->Position(), c.position) << c.name;
        Log expected;
        if (c.sends)
            expected.push_back("keypad step at " + std::to_string(c.position));
        EXPECT_EQ(log, expected) << c.name;
        key(QEvent::KeyRelease, c.key, c.mods);
        EXPECT_EQ(tweak->Position(), c.position) << c.name;
        // The expected code comes from the same conversion the field's users see, so this table
        // needs no codes of its own; the conversion has its own test further down.
        const QKeyEvent sent(QEvent::KeyRelease, c.key, c.mods);
        expected.push_back("keyup " + std::to_string(VirtualKeyOf(&sent)) + " at " +
                           std::to_string(c.position));
        // The log still holds the press's line, so this comparison also shows that the release
        // added one key-up line and no second step.
        EXPECT_EQ(log, expected) << c.name;
    }
}

// Starts at entry 0: the first press and three repeats give 4. Releases marked as repeats raise no
// key-up, so a handler sees a single one when the key really comes up.
TEST_F(DragTweakTest, AHeldKeypadKeyStepsOnEveryRepeat) {
    // X11 sends a held key's repeats as release/press pairs marked as repeats.
    tweak->SetItems(numbers(10));
    tweak->setFocus();
    log.clear();
    key(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    for (int i = 0; i < 3; ++i) {
        key(QEvent::KeyRelease, Qt::Key_Plus, Qt::KeypadModifier, true);
        key(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, true);
    }
    key(QEvent::KeyRelease, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(tweak->Position(), 4);
    EXPECT_EQ(log, (Log{"keypad step at 1", "keypad step at 2", "keypad step at 3",
                        "keypad step at 4", "keyup 107 at 4"}));
}

// The handler runs before the step, still seeing position 0, and its zeroed key stops both the
// step and the step callback.
TEST_F(DragTweakTest, KeyDownHandlerCanSwallowTheKey) {
    tweak->SetItems(numbers(10));
    zeroKeyDown = true;
    key(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(tweak->Position(), 0);
    EXPECT_EQ(log, Log{"keydown 107 at 0"});
}

// A reset case starting from entry 10. Where the reset is refused or the default lies past the
// list, the result is 10 again.
struct DoubleClickCase {
    const char* name;
    int count;
    int positionDefault;
    bool allowReset;
    int position; // after the double-click, from 10
};

// In a list of 64, default 63 is the last entry and is taken, 64 leaves the value alone, and -2 is
// shown as entry 0. The event order is the same in all rows, so a handler gets the double-click
// even when nothing was reset.
TEST_F(DragTweakTest, DoubleClickResetsThenPressesAndItsReleaseSends) {
    const DoubleClickCase cases[] = {
        {"resets", 64, 3, true, 3},
        {"last index", 64, 63, true, 63},
        {"default beyond the list", 64, 64, true, 10},
        {"negative default", 64, -2, true, 0},
        {"reset not allowed", 64, 3, false, 10},
    };
    const std::string L = std::to_string(ssLeft);
    for (const DoubleClickCase& c : cases) {
        tweak->SetItems(numbers(c.count));
        tweak->SetPosition(10);
        tweak->PositionDefault = c.positionDefault;
        tweak->AllowReset = c.allowReset;
        // Takes the focus away between cases so each one logs its own enter line; the exit line
        // this causes is cleared with the rest.
        other->setFocus();
        log.clear();
        press(Qt::LeftButton, {5, 5});
        release(Qt::LeftButton, {5, 5});
        mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, {5, 5});
        // The second press of a double-click hides the pointer as a plain press does, so its
        // release must also follow or the pointer would stay hidden.
        EXPECT_EQ(tweak->cursor().shape(), Qt::BlankCursor) << c.name;
        release(Qt::LeftButton, {5, 5});
        EXPECT_EQ(tweak->Position(), c.position) << c.name;
        // The double-click callback comes before its mouse-down, which carries ssDouble as well as
        // ssLeft. The second release raises mouse-up without another click.
        EXPECT_EQ(log, (Log{"enter bold=1", "down mbLeft shift=" + L + " 5,5", "click",
                            "up mbLeft shift=0 5,5", "dblclick",
                            "down mbLeft shift=" + std::to_string(ssLeft | ssDouble) + " 5,5",
                            "up mbLeft shift=0 5,5"}))
            << c.name;
    }
}

// The font changes before either callback: OnEnter already sees bold, and OnExit already sees the
// normal weight.
TEST_F(DragTweakTest, BoldWhileFocused) {
    press(Qt::LeftButton, {5, 5});
    release(Qt::LeftButton, {5, 5});
    EXPECT_TRUE(tweak->font().bold());
    other->setFocus();
    EXPECT_FALSE(tweak->font().bold());
    EXPECT_EQ(log.front(), "enter bold=1");
    EXPECT_EQ(log.back(), "exit bold=0");
}

// The expected width is 2 pixels at 100 % and grows in proportion: 3 at 150 %, 6 at 300 %. The
// test measures it ring by ring on an image of the field, first without focus, then with it, then
// without it again.
TEST_F(DragTweakTest, FocusedFieldIsFramedInTheHighlightColour) {
    // The theme's highlight, and a high-contrast one whose highlight is yellow; at 100 % and
    // zoomed, where the frame grows with the field.
    QPalette contrast = tweak->palette();
    contrast.setColor(QPalette::Highlight, Qt::yellow);
    const struct {
        QPalette palette;
        int zoom;
        int frame; // its width in pixels
    } cases[] = {{tweak->palette(), 100, 2},
                 {contrast, 100, 2},
                 {tweak->palette(), 150, 3},
                 {contrast, 300, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        tweak->setPalette(c.palette);
        tweak->Zoom = c.zoom;
        tweak->setGeometry(10, 10, 40 * c.zoom / 100, 13 * c.zoom / 100);
        tweak->SetCaption(QStringLiteral("88"));
        // Read back from the field after the palette is set, so the comparison uses the colour
        // that the field itself would look up.
        const QColor highlight = tweak->palette().color(QPalette::Highlight);
        // Highlight-coloured pixels: every one `depth` pixels in from the edges, or anywhere.
        const auto count = [&](const QImage& image, int depth) {
            int on = 0, all = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    // The distance to the nearest edge: 0 for the outermost ring, 1 for the next.
                    // A depth of -1 turns the filter off and counts the whole image.
                    const int in = std::min({x, y, image.width() - 1 - x, image.height() - 1 - y});
                    if (depth >= 0 && in != depth)
                        continue;
                    ++all;
                    on += image.pixelColor(x, y) == highlight;
                }
            return std::pair{on, all};
        };
        other->setFocus();
        // This also shows that neither the text nor the background uses the highlight colour,
        // without which the later counts would mean little.
        EXPECT_EQ(count(tweak->grab().toImage(), -1).first, 0) << "no frame without the focus";
        press(Qt::LeftButton, {5, 5});
        release(Qt::LeftButton, {5, 5});
        ASSERT_TRUE(tweak->hasFocus());
        const QImage focused = tweak->grab().toImage();
        for (int depth = 0; depth < c.frame; ++depth) {
            const auto [on, all] = count(focused, depth);
            EXPECT_EQ(on, all) << "ring " << depth;
        }
        // The first ring inside the frame must have at least one pixel of another colour, or the
        // frame would be wider than expected.
        const auto [inside, all] = count(focused, c.frame);
        EXPECT_LT(inside, all) << "the frame is " << c.frame << " pixels";
        other->setFocus();
        EXPECT_EQ(count(tweak->grab().toImage(), -1).first, 0) << "gone with the focus";
    }
}

// Qt also sends focus events when a popup opens or another window becomes active. The field must
// ignore those: it keeps its bold font and raises neither OnExit nor OnEnter, so a passing menu
// does not look like leaving the field.
TEST_F(DragTweakTest, MenuOrOtherWindowDoesNotTakeTheFocusLook) {
    press(Qt::LeftButton, {5, 5});
    release(Qt::LeftButton, {5, 5});
    log.clear();
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    menu.popup(host->mapToGlobal(QPoint(150, 150)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.close();
    QWidget second;
    second.show();
    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    second.close();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    EXPECT_TRUE(tweak->font().bold());
    EXPECT_EQ(log, Log{});
    // A real focus move while the menu is open still counts.
    menu.popup(host->mapToGlobal(QPoint(150, 150)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // The focus goes to a sibling while the menu is open. That is a true loss, so the field must
    // notice it and raise OnExit exactly once.
    other->setFocus();
    menu.close();
    EXPECT_FALSE(tweak->font().bold());
    EXPECT_EQ(log, Log{"exit bold=0"});
}

TEST_F(DragTweakTest, PointerEnterAndLeaveAreRaised) {
    // These two callbacks are set here and not in the fixture, so pointer crossings cannot add
    // lines to the logs of other tests.
    tweak->OnMouseEnter = [this](TDragTweak*) { log.push_back("mouse enter"); };
    tweak->OnMouseLeave = [this](TDragTweak*) { log.push_back("mouse leave"); };
    // The second point is in window coordinates: the local 1,1 plus the field's own place at
    // 10,10.
    QEnterEvent enter(QPointF(1, 1), QPointF(11, 11), tweak->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(tweak, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tweak, &leave);
    EXPECT_EQ(log, (Log{"mouse enter", "mouse leave"}));
}

// Reading gives at least two upper-case digits, and a negative number appears as its 32-bit two's
// complement: -300 is 100000000 - 12C = FFFFFED4 in hexadecimal.
TEST_F(DragTweakTest, CtrlNoHexReadsAndWrites) {
    const struct {
        int ctrlNo;
        const char* hex;
    } reads[] = {{0, "$00"},    {15, "$0F"},       {127, "$7F"},       {255, "$FF"},
                 {300, "$12C"}, {-1, "$FFFFFFFF"}, {-300, "$FFFFFED4"}};
    for (const auto& r : reads) {
        tweak->CtrlNo = r.ctrlNo;
        EXPECT_EQ(tweak->CtrlNoHEX(), r.hex) << r.ctrlNo;
    }
    // Writing takes decimal, or hexadecimal after a dollar sign in either case, with leading
    // spaces and a sign allowed. Eight hexadecimal digits fill all 32 bits, so $FFFFFFFF is stored
    // as -1.
    const struct {
        const char* text;
        int ctrlNo;
    } writes[] = {{"$1f", 31},   {"$1F", 31}, {"12", 12},        {"  $1F", 31},
                  {"-5", -5},    {"+7", 7},   {"$FFFFFFFF", -1}, {"2147483647", 2147483647},
                  {"  -12", -12}};
    for (const auto& w : writes) {
        // 99 is none of the expected results, so a write that did nothing would be noticed.
        tweak->CtrlNo = 99;
        tweak->SetCtrlNoHEX(QString::fromLatin1(w.text));
        EXPECT_EQ(tweak->CtrlNo, w.ctrlNo) << w.text;
    }
    // Trailing spaces, a gap after the sign, the 0x prefix and numbers too large for 32 bits are
    // refused: 2147483648 is one above the largest int.
    for (const char* bad :
         {"abc", "", "$", "12 ", "1x", "$1G", "- 5", "$100000000", "2147483648", "0x1F"}) {
        tweak->CtrlNo = 42;
        try {
            tweak->SetCtrlNoHEX(QString::fromLatin1(bad));
            // Reached when no exception was thrown; it records the failure and lets the loop go on
            // to the next text.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + bad + "' is not a valid integer value");
        }
        // A refused text must leave the old number in place, so the conversion has to succeed
        // before anything is stored.
        EXPECT_EQ(tweak->CtrlNo, 42) << bad;
    }
}

// A single ampersand is dropped and the character after it is shown, while a doubled one shows one
// ampersand. "a&&&b" is read from the left: the first two give "&", the third is dropped before
// "b". One at the end simply disappears.
TEST_F(DragTweakTest, CaptionDrawsWithTheAcceleratorRule) {
    const struct {
        const char* caption;
        const char* shown;
    } cases[] = {{"S&&H", "S&H"}, {"&Cut", "Cut"}, {"a&&&b", "a&b"}, {"end&", "end"}, {"", ""}};
    for (const auto& c : cases) {
        tweak->SetCaption(QString::fromLatin1(c.caption));
        EXPECT_EQ(tweak->DisplayText(), c.shown) << c.caption;
    }
}

// Qt reports the character typed, while these codes name the key, so a shifted character must lead
// back to its key on a US keyboard: "!" gives 0x31, the same as "1". The keypad modifier tells
// apart keys with the same character: plus is 0xBB on the main keys and 107 on the keypad. A key
// without a mapping, such as Home here, gives 0.
TEST(VirtualKey, MapsUsLayoutKeysToWindowsCodes) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0x41},
        {Qt::Key_Z, Qt::ShiftModifier, 0x5A},
        {Qt::Key_0, Qt::NoModifier, 0x30},
        {Qt::Key_9, Qt::NoModifier, 0x39},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0x31},
        {Qt::Key_At, Qt::ShiftModifier, 0x32},
        {Qt::Key_Asterisk, Qt::ShiftModifier, 0x38},
        {Qt::Key_ParenRight, Qt::ShiftModifier, 0x30},
        {Qt::Key_Space, Qt::NoModifier, 0x20},
        {Qt::Key_F1, Qt::NoModifier, 0x70},
        {Qt::Key_F8, Qt::NoModifier, 0x77},
        {Qt::Key_F12, Qt::NoModifier, 0x7B},
        {Qt::Key_Less, Qt::ShiftModifier, 0xBC},
        {Qt::Key_Period, Qt::NoModifier, 0xBE},
        {Qt::Key_Colon, Qt::ShiftModifier, 0xBA},
        {Qt::Key_Question, Qt::ShiftModifier, 0xBF},
        {Qt::Key_BraceLeft, Qt::ShiftModifier, 0xDB},
        {Qt::Key_BracketRight, Qt::NoModifier, 0xDD},
        {Qt::Key_Bar, Qt::ShiftModifier, 0xDC},
        {Qt::Key_Plus, Qt::ShiftModifier, 0xBB},
        {Qt::Key_Minus, Qt::NoModifier, 0xBD},
        {Qt::Key_QuoteDbl, Qt::ShiftModifier, 0xDE},
        {Qt::Key_AsciiTilde, Qt::ShiftModifier, 0xC0},
        {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_Slash, Qt::KeypadModifier, 111},
        {Qt::Key_0, Qt::KeypadModifier, 0x60},
        {Qt::Key_9, Qt::KeypadModifier, 0x69},
        {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
        {Qt::Key_Left, Qt::NoModifier, 0x25},
        {Qt::Key_Down, Qt::KeypadModifier, 0x28},
        {Qt::Key_Return, Qt::NoModifier, 0x0D},
        {Qt::Key_Escape, Qt::NoModifier, 0x1B},
        {Qt::Key_Tab, Qt::NoModifier, 0x09},
        {Qt::Key_Backspace, Qt::NoModifier, 0x08},
        {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_Shift, Qt::ShiftModifier, 0},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
        // The code is printed in hexadecimal on failure, the form Qt's key values are usually
        // listed in.
        EXPECT_EQ(VirtualKeyOf(&event), c.code) << std::hex << c.key;
    }
}

// Each modifier and button adds its own flag to one mask. The keypad modifier is passed in as well
// but has no flag, so it must leave no trace in the result.
TEST(ShiftState, CombinesModifiersAndButtons) {
    EXPECT_EQ(ShiftStateOf(Qt::NoModifier, Qt::NoButton), 0u);
    EXPECT_EQ(
        ShiftStateOf(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::KeypadModifier,
                     Qt::LeftButton | Qt::RightButton | Qt::MiddleButton),
        ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle);
}

} // namespace
