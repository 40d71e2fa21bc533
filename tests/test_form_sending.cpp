/*
 * Checks which bytes the form sends for mouse and key input on its parameter fields, and when. A
 * field's value goes out as three controller messages: address high part, address low part, value.
 * Releasing a button sends, a drag with continuous fire also sends on its moves, and a keypad step
 * sends at once. Each test sets a position, clears the bus, acts on the field and compares the
 * recorded bytes, so the clearing has to come after the setup. The later tests cover sends that
 * fail and drags that something else ends.
 */
#include "support/FormFixture.h"
#include "support/Mouse.h"

#include "midi/TMidiOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QMenu>

#include <functional>
#include <string>

namespace {

// The mouse helpers take points in the field's own coordinates, so the tests do not depend on
// where a field lies in the window.
class FormSending : public FormFixture {
protected:
    using Byte = unsigned char;
    // Drags are measured from here. Moves go to x 10, 20 and 30, and a change of y alone does not
    // step the value.
    static constexpr QPoint PressAt{5, 6};

    // A press and a release at the same point: nothing is dragged, so the position stays and the
    // release sends it.
    void click(TDragTweak* f, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(f, button, Qt::NoModifier, PressAt);
    }

    // A move with buttons held, as the platform reports it during a drag.
    void dragTo(TDragTweak* f, QPoint local, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                Qt::MouseButtons held = Qt::LeftButton) {
        Mouse::DragTo(f, local, held, modifiers);
    }

    // The values of the NRPN sequences sent so far; each must be a whole sequence for `f`.
    std::vector<int> sentValues(const TDragTweak* f, int status) const {
        // Mismatches are reported but do not stop the loop, so the returned list still holds all
        // the values for the caller's own comparison.
        std::vector<int> values;
        for (const auto& s : sentSequences()) {
            EXPECT_EQ(s.status, status);
            // Tag1 is the high part of the address, sent with controller 99, and Tag the low part,
            // sent with controller 98.
            EXPECT_EQ(s.msb, f->Tag1);
            EXPECT_EQ(s.lsb, f->Tag);
            values.push_back(s.value);
        }
        return values;
    }
};

TEST_F(FormSending, ReleaseSendsTheShownValueAsOneNrpnSequence) {
    // In each row the first message carries the high part after 0x63, the second the low part
    // after 0x62, and the third the value after 0x06. For position 100 that is 0x64. A list of two
    // entries turns position 1 into 0x7F, while a longer list sends position 2 as 0x02.
    const struct {
        const char* field;
        int position;
        std::vector<Bytes> bytes;
    } cases[] = {
        // EA-1 Part 1 "cutoff" 100 on `channel` (index 0).
        {"DragTweak9", 100, {{0xB0, 0x63, 0x03}, {0xB0, 0x62, 0x08}, {0xB0, 0x06, 0x64}}},
        // EA-1 Part 2 "distortion" on, `channel2` (index 1): two entries send 0 or 127.
        {"DragTweak23", 1, {{0xB1, 0x63, 0x03}, {0xB1, 0x62, 0x26}, {0xB1, 0x06, 0x7F}}},
        {"DragTweak6", 0, {{0xB0, 0x63, 0x03}, {0xB0, 0x62, 0x06}, {0xB0, 0x06, 0x00}}},
        // ER-1 Synth 1 "wave" tri, `erchannel` (index 9).
        {"DragTweak38", 1, {{0xB9, 0x63, 0x02}, {0xB9, 0x62, 0x03}, {0xB9, 0x06, 0x7F}}},
        {"DragTweak111", 1, {{0xB9, 0x63, 0x02}, {0xB9, 0x62, 0x66}, {0xB9, 0x06, 0x7F}}},
        // Lists of three or more send the index: "delay type" tempoDl is 2.
        {"DragTweak116", 2, {{0xB9, 0x63, 0x02}, {0xB9, 0x62, 0x6B}, {0xB9, 0x06, 0x02}}},
        {"DragTweak34", 2, {{0xB1, 0x63, 0x03}, {0xB1, 0x62, 0x30}, {0xB1, 0x06, 0x02}}},
        // ER-1 Audio In 1 "decay" showing its last entry, 63.
        {"DragTweak100", 63, {{0xB9, 0x63, 0x02}, {0xB9, 0x62, 0x58}, {0xB9, 0x06, 0x3F}}},
        {"DragTweak113", 100, {{0xB9, 0x63, 0x02}, {0xB9, 0x62, 0x68}, {0xB9, 0x06, 0x64}}},
        {"DragTweak22", 127, {{0xB1, 0x63, 0x03}, {0xB1, 0x62, 0x27}, {0xB1, 0x06, 0x7F}}},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        TDragTweak* f = field(c.field);
        // Set before the bus is cleared, so that only the click can account for the bytes
        // compared.
        f->SetPosition(c.position);
        bus->clearSent();
        click(f);
        EXPECT_EQ(sent(), c.bytes);
        EXPECT_EQ(f->Position(), c.position);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormSending, ChannelBoxIsReadAfreshForEverySend) {
    TForm1& w = start();
    choose(w.channel2, 4);
    // The engine has to follow the box for Part 2 as soon as the choice is made, without waiting
    // for a send.
    EXPECT_EQ(w.engine.Channel, 4);
    // Anything the choice itself sent is dropped here, so the comparison covers the click alone.
    bus->clearSent();
    click(field("DragTweak19")); // EA-1 Part 2 "osc Bal"
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0xB4, 99, 3}, {0xB4, 98, 33}, {0xB4, 6, 0}}));
    bus->clearSent();
    // Index 4 in one box must not leak into the other part: the status here is still B0, while
    // Part 2 has just sent with B4.
    click(field("DragTweak2")); // the same parameter of Part 1 stays on `channel`
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0xB0, 99, 3}, {0xB0, 98, 1}, {0xB0, 6, 0}}));

    choose(w.erchannel, 3);
    bus->clearSent();
    click(field("DragTweak98"));
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0xB3, 99, 2}, {0xB3, 98, 60}, {0xB3, 6, 64}}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// A move sends the value shown and then steps. From 100, the plain drag sends 100 and goes to 101,
// sends 101 and goes to 102, sends 102 on the move down without a step, then sends 102 and goes to
// 103. The release sends that 103, so the last step is not lost.
TEST_F(FormSending, DragSendsPerMoveEventTheValueBeforeThatMovesStep) {
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButtons held;
        bool continuousFire;
        std::vector<int> duringDrag;
        int onRelease;
    } cases[] = {
        // Moves: right, right, straight down, right. "cutoff" starts at 100.
        {"plain", Qt::NoModifier, Qt::LeftButton, true, {100, 101, 102, 102}, 103},
        {"continuous fire clear", Qt::NoModifier, Qt::LeftButton, false, {}, 103},
        {"shift: ten-steps up to the end",
         Qt::ShiftModifier,
         Qt::LeftButton,
         true,
         {100, 110, 120, 120},
         120},
        {"ctrl", Qt::ControlModifier, Qt::LeftButton, true, {}, 100},
        {"alt", Qt::AltModifier, Qt::LeftButton, true, {}, 100},
        {"right button too", Qt::NoModifier, Qt::LeftButton | Qt::RightButton, true, {}, 100},
    };
    // Each case gets a new window, so cutoff starts at 100 again and no drag state is left from
    // the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeForm();
        TForm1& w = start();
        if (!c.continuousFire)
            w.contfire->click();
        // Also guards the rows that leave the box alone: they rely on continuous fire being set
        // when a window starts.
        ASSERT_EQ(w.contfire->isChecked(), c.continuousFire);
        TDragTweak* cutoff = field("DragTweak9");
        const QPoint pressed = cutoff->mapToGlobal(PressAt);
        // The pointer has to be where the press happens, because its place is compared again after
        // the release.
        QCursor::setPos(pressed);
        bus->clearSent();

        QTest::mousePress(cutoff, Qt::LeftButton, c.modifiers, PressAt);
        dragTo(cutoff, {10, 6}, c.modifiers, c.held);
        dragTo(cutoff, {20, 6}, c.modifiers, c.held);
        dragTo(cutoff, {20, 30}, c.modifiers, c.held);
        dragTo(cutoff, {30, 6}, c.modifiers, c.held);
        EXPECT_EQ(sentValues(cutoff, 0xB0), c.duringDrag);

        // Separates the values sent by moves from the one sent by the release. With continuous
        // fire clear, the moves still step the value, but only the release sends it.
        bus->clearSent();
        QTest::mouseRelease(cutoff, Qt::LeftButton, c.modifiers, {30, 6});
        EXPECT_EQ(sentValues(cutoff, 0xB0), std::vector<int>{c.onRelease});
        // With Shift a step is 10. From 120 the next would be 130, beyond the end, so the value
        // stays at 120 and does not stop at 127.
        EXPECT_EQ(cutoff->Position(), c.onRelease);
        // The hidden pointer comes back to where the drag began.
        EXPECT_EQ(QCursor::pos(), pressed);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }
}

TEST_F(FormSending, ReleaseOfAnyButtonSends) {
    start();
    TDragTweak* pan = field("DragTweak43"); // ER-1 Synth 1 "pan", (2, 1)
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        bus->clearSent();
        QTest::mousePress(pan, button, Qt::NoModifier, PressAt);
        // The press alone must stay silent, otherwise the value would go out twice for one click.
        EXPECT_TRUE(sent().empty());
        QTest::mouseRelease(pan, button, Qt::NoModifier, PressAt);
        EXPECT_EQ(sent(), (std::vector<Bytes>{{0xB9, 99, 2}, {0xB9, 98, 1}, {0xB9, 6, 64}}))
            << button;
    }
}

TEST_F(FormSending, KeypadStepSendsEvenWhenTheValueCannotMove) {
    start();
    TDragTweak* distortion = field("DragTweak23");
    distortion->SetPosition(1);
    // Keys go to the field with the focus, and the click provides it. The click also sends, hence
    // the clearing below.
    click(distortion);
    ASSERT_TRUE(distortion->hasFocus());

    bus->clearSent();
    // The field already shows its last entry, so the step changes nothing, yet the full sequence
    // with 127 goes out again.
    QTest::keyClick(distortion, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(distortion->Caption(), "on");
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0xB1, 99, 3}, {0xB1, 98, 38}, {0xB1, 6, 127}}));

    bus->clearSent();
    QTest::keyClick(distortion, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(distortion->Caption(), "off");
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0xB1, 99, 3}, {0xB1, 98, 38}, {0xB1, 6, 0}}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormSending, DoubleClickResetsOnlyToADefaultInsideTheList) {
    // The second row starts at 10 so that a reset cut down to the end of the list would show up as
    // 63. The last row starts at the end itself and has to stay there.
    const struct {
        const char* field;
        int before;
        int after;
    } cases[] = {
        {"DragTweak2", 0, 64},    // "osc Bal": default 64
        {"DragTweak100", 10, 10}, // Audio In 1 "decay": default 64, list ends at 63
        {"DragTweak106", 63, 63},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        TDragTweak* f = field(c.field);
        f->SetPosition(c.before);
        bus->clearSent();
        click(f);
        QTest::mouseDClick(f, Qt::LeftButton, Qt::NoModifier, PressAt);
        // The release is sent on its own because the new value goes out on it, not on the
        // double-click event.
        QTest::mouseRelease(f, Qt::LeftButton, Qt::NoModifier, PressAt);
        EXPECT_EQ(f->Position(), c.after);
        // The click's release sends the old value, the double-click's release the new one.
        EXPECT_EQ(sentValues(f, f->Tag1 == 2 ? 0xB9 : 0xB0), (std::vector<int>{c.before, c.after}));
    }
}

TEST_F(FormSending, ChannelBoxWithoutSelectionSendsOnTheFirstChannel) {
    // Both have to be stored before the start, which reads them. Neither 16 nor -1 is an entry of
    // a channel box, so the boxes end up with no selection.
    store("ea1ch2", "16");
    store("er1ch", "-1");
    TForm1& w = start();
    ASSERT_EQ(w.channel2->currentIndex(), -1);
    ASSERT_EQ(w.erchannel->currentIndex(), -1);
    click(field("DragTweak23"));
    click(field("DragTweak38"));
    // An index of -1 must not reach the status byte. Both sequences carry B0, although they belong
    // to different boxes.
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0xB0, 99, 3},
                                          {0xB0, 98, 38},
                                          {0xB0, 6, 0},
                                          {0xB0, 99, 2},
                                          {0xB0, 98, 3},
                                          {0xB0, 6, 0}}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormSending, FailedSendShowsOneErrorPerHandlerAndNothingGoesOut) {
    // Started this way the form cannot send, so the first click already reports an error.
    start(false);
    TDragTweak* cutoff = field("DragTweak9");
    click(cutoff);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith('.')) << errors[0].toStdString();

    // One error per drag: the first qualifying move fails before its step and ends the drag;
    // the later moves and the release neither step nor send, and the pointer shows again.
    errors.clear();
    const QPoint pressedAt = cutoff->mapToGlobal(PressAt);
    QCursor::setPos(pressedAt);
    QTest::mousePress(cutoff, Qt::LeftButton, Qt::NoModifier, PressAt);
    // A press does not send, so it cannot fail either. The error has to wait for the first move.
    EXPECT_TRUE(errors.isEmpty());
    dragTo(cutoff, {10, 6});
    EXPECT_FALSE(cutoff->Dragging());
    EXPECT_EQ(QCursor::pos(), pressedAt);
    dragTo(cutoff, {20, 6});
    EXPECT_EQ(errors.size(), 1);
    // The send comes before the step. As it failed, the value is still the 100 from the start.
    EXPECT_EQ(cutoff->Position(), 100);
    EXPECT_EQ(cutoff->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseRelease(cutoff, Qt::LeftButton, Qt::NoModifier, {20, 6});
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(cutoff->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(bus->sent().empty());
    // The next drag works as before.
    QTest::mousePress(cutoff, Qt::LeftButton, Qt::NoModifier, PressAt);
    EXPECT_TRUE(cutoff->Dragging());
    QTest::mouseRelease(cutoff, Qt::LeftButton, Qt::NoModifier, PressAt);
    // This drag has no move, so its only send is the one on release, which adds the second error.
    EXPECT_EQ(errors.size(), 2);

    // A driver that refuses the message: its text, once.
    closeForm();
    // Cleared after the old form has closed, so that an error from closing would not be counted
    // with those of the new one.
    errors.clear();
    start();
    bus->failSendsWith = "Device busy";
    click(field("DragTweak38"));
    // A sequence has three messages, but the first refusal ends it, so the driver's text appears
    // once, with a full stop added.
    EXPECT_EQ(errors, QStringList{"Device busy."});
    EXPECT_TRUE(bus->sent().empty());
    bus->failSendsWith.clear();
    click(field("DragTweak38"));
    EXPECT_EQ(sent().size(), 3u);
}

// Whatever takes the mouse away mid-drag ends the drag: a menu, another window.
TEST_F(FormSending, DragEndsWhenAMenuOrAnotherWindowTakesTheMouse) {
    TForm1& w = start();
    TDragTweak* cutoff = field("DragTweak9");
    // An ASSERT inside a lambda returns from that lambda only. The test itself goes on, and the
    // checks after the call still run.
    const std::function<void()> interruptions[] = {
        [&] {
            w.PopupMenu1->popup(w.mapToGlobal(QPoint(300, 300)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.PopupMenu1->isVisible(); }, 1000));
        },
        [&] {
            auto* other = new QWidget;
            // Closing the widget also deletes it, so the test keeps no pointer to it and must not
            // use it after close().
            other->setAttribute(Qt::WA_DeleteOnClose);
            other->show();
            other->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(other));
            other->close();
        },
    };
    for (const auto& interrupt : interruptions) {
        // The round before may have left another window active, and a drag needs this one active
        // again.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        bus->clearSent();
        const QPoint pressedAt = cutoff->mapToGlobal(PressAt);
        QCursor::setPos(pressedAt);
        QTest::mousePress(cutoff, Qt::LeftButton, Qt::NoModifier, PressAt);
        dragTo(cutoff, {10, 6});
        // The first move has already stepped the value, and the second round starts from where the
        // first ended. The position is therefore remembered here instead of being compared with a
        // fixed number.
        const int shown = cutoff->Position();
        const std::size_t sentBefore = sent().size();
        ASSERT_TRUE(cutoff->Dragging());
        // The pointer is hidden during a drag. Without this check, the pointing hand expected
        // after the interruption would prove nothing.
        ASSERT_EQ(cutoff->cursor().shape(), Qt::BlankCursor);

        interrupt();
        EXPECT_FALSE(cutoff->Dragging());
        EXPECT_EQ(cutoff->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(QCursor::pos(), pressedAt);
        // Ends the menu of the first round. In the second round it is already hidden and this
        // changes nothing.
        w.PopupMenu1->close();

        // What is left of the drag changes and sends nothing.
        dragTo(cutoff, {20, 6});
        QTest::mouseRelease(cutoff, Qt::LeftButton, Qt::NoModifier, {20, 6});
        EXPECT_EQ(cutoff->Position(), shown);
        // The release normally sends, so an equal count shows that it no longer belongs to a drag.
        EXPECT_EQ(sent().size(), sentBefore);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

} // namespace
