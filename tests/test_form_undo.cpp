/*
 * Checks that user edits become steps on the form's undo stack, and that undoing or redoing a step
 * restores the fields and transmits their values. The fixture's helpers make edits through mouse,
 * keys and menu actions; the tests then compare field positions, captions, action texts and the
 * sequences recorded by the bus. The bus also records what the edit itself sent, so it is cleared
 * before an undo or redo whose messages are compared. Received values need a run of the event loop
 * before they show in a field.
 */
#include "support/FormFixture.h"
#include "support/Mouse.h"

#include "controls/EditHistory.h"

#include <QAction>

#include <functional>

namespace {

using WindowSupport::NrpnSent;
using Sends = std::vector<NrpnSent>;

class FormUndo : public FormFixture {
protected:
    static constexpr QPoint PressAt{5, 6};

    QUndoStack& stack() const { return form->History().Stack(); }

    // Press, `steps` moves to the right with the button held, release: one drag.
    void drag(const char* name, int steps) {
        // Each move of 5 pixels raises the value by one in these tests: three steps take "cutoff"
        // from 100 to 103. With 0 steps it is a press and release in place.
        Mouse::DragSteps(field(name), PressAt, QPoint(5, 0), steps);
    }

    void keypad(const char* name, Qt::Key key) {
        TDragTweak* f = field(name);
        // The click gives the field the focus before the key is sent to it.
        QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, PressAt);
        QTest::keyClick(f, key, Qt::KeypadModifier);
    }

    void doubleClick(const char* name) {
        TDragTweak* f = field(name);
        QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, PressAt);
        QTest::mouseDClick(f, Qt::LeftButton, Qt::NoModifier, PressAt);
        QTest::mouseRelease(f, Qt::LeftButton, Qt::NoModifier, PressAt);
    }

    void groupCommand(const char* name, QAction* item) {
        // The menu actions work on currentGroup, so it must be set before the action is triggered.
        form->currentGroup = group(name);
        item->trigger();
    }
};

TEST_F(FormUndo, EachUserEditIsOneStepThatUndoAndRedoPutBackAndSend) {
    writeLibrary("[patch]\r\ndrum=40407F400040\r\n");
    // A send lists the status byte, the two address numbers and the value. The drag passes through
    // 101 and 102, yet undo sends just 100 and redo just 103, since the whole drag is one step.
    // "Random" has no fixed values to list, so its expected sends are computed from the positions.
    const struct {
        const char* what;
        std::function<void()> prepare; // not a step
        std::function<void()> edit;
        const char* step;
        Sends undoSends; // empty: worked out from the values before and after
        Sends redoSends;
    } cases[] = {
        {"a drag of three moves",
         nullptr,
         [this] { drag("DragTweak9", 3); },
         "Edit cutoff (EA-1 Part 1)",
         {{0xB0, 3, 8, 100}},
         {{0xB0, 3, 8, 103}}},
        {"a keypad step",
         nullptr,
         [this] { keypad("DragTweak23", Qt::Key_Plus); },
         "Edit distortion (EA-1 Part 2)",
         {{0xB1, 3, 38, 0}},
         {{0xB1, 3, 38, 127}}},
        {"a double-click reset",
         nullptr,
         [this] { doubleClick("DragTweak2"); },
         "Edit osc Bal (EA-1 Part 1)",
         {{0xB0, 3, 1, 0}},
         {{0xB0, 3, 1, 64}}},
        {"Reset",
         [this] {
             // Position 1 differs from the default of all five fields, so the reset changes each
             // one and five sends are expected. SetPosition itself adds no step, or the count
             // below would be off.
             for (TDragTweak* f : group("er1a1")->Fields)
                 f->SetPosition(1);
         },
         [this] { groupCommand("er1a1", form->Reset1); },
         "Reset ER-1 Audio In 1",
         {{0xB9, 2, 88, 1}, {0xB9, 2, 87, 1}, {0xB9, 2, 81, 1}, {0xB9, 2, 89, 1}, {0xB9, 2, 80, 1}},
         {{0xB9, 2, 88, 63},
          {0xB9, 2, 87, 127},
          {0xB9, 2, 81, 64},
          {0xB9, 2, 89, 0},
          {0xB9, 2, 80, 64}}},
        {"a recall: only the fields it changed",
         [this] { pickName("drum"); },
         [this] { click("Button12"); },
         "Recall drum into ER-1 Synth 1",
         {{0xB9, 2, 2, 2}, {0xB9, 2, 6, 75}, {0xB9, 2, 5, 75}, {0xB9, 2, 3, 0}},
         {{0xB9, 2, 2, 64}, {0xB9, 2, 6, 64}, {0xB9, 2, 5, 127}, {0xB9, 2, 3, 127}}},
        {"Random",
         nullptr,
         [this] { groupCommand("er1synth1", form->Random1); },
         "Random ER-1 Synth 1",
         {},
         {}},
    };
    start();
    int steps = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare)
            c.prepare();
        // Taken after prepare(), because undo must return to the prepared state and not to the
        // state before it.
        const std::vector<int> before = positions();
        c.edit();
        const std::vector<int> after = positions();
        ASSERT_NE(before, after);
        // All cases share one window, so the history grows by exactly one per case, even when an
        // edit changes several fields.
        ASSERT_EQ(stack().count(), ++steps);
        EXPECT_EQ(form->UndoAction->text(), QStringLiteral("Undo ") + c.step);

        bus->clearSent();
        form->UndoAction->trigger();
        EXPECT_EQ(positions(), before);
        // Undo runs from the later values to the earlier ones, so the arguments are swapped
        // compared with the redo check.
        EXPECT_EQ(sentSequences(), c.undoSends.empty() ? sendsBetween(after, before) : c.undoSends);
        EXPECT_EQ(form->RedoAction->text(), QStringLiteral("Redo ") + c.step);

        bus->clearSent();
        form->RedoAction->trigger();
        EXPECT_EQ(positions(), after);
        EXPECT_EQ(sentSequences(), c.redoSends.empty() ? sendsBetween(before, after) : c.redoSends);
        // Undo and redo move within the history without changing its length. Ending each case on a
        // redo matters: a new edit after an undo would discard the undone step and upset the
        // count.
        EXPECT_EQ(stack().count(), steps);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormUndo, EditsThatChangeNothingAndReceivedValuesAreNoSteps) {
    start();
    TDragTweak* distortion = field("DragTweak23");
    QTest::mouseClick(field("DragTweak9"), Qt::LeftButton, Qt::NoModifier, PressAt); // a click
    drag("DragTweak9", 0);
    keypad("DragTweak23", Qt::Key_Minus); // already at its first entry
    ASSERT_EQ(distortion->Caption(), "off");
    groupCommand("er1a2", form->Reset1); // every field at its default already
    groupCommand("ea1part1", form->Sendback1);
    form->SendAllAction->trigger();
    // Controllers 99 and 98 select address (2, 2), the "pitch" field, and controller 6 sets it to
    // 50. The field does change, but no user edit caused it.
    for (const Bytes& m : {Bytes{0xB9, 99, 2}, Bytes{0xB9, 98, 2}, Bytes{0xB9, 6, 50}})
        ASSERT_TRUE(bus->deliver(0, m));
    QCoreApplication::processEvents();
    ASSERT_EQ(field("DragTweak35")->Caption(), "50");
    EXPECT_EQ(stack().count(), 0);
    EXPECT_FALSE(form->UndoAction->isEnabled());
    EXPECT_EQ(form->UndoAction->text(), "Undo");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormUndo, UndoPutsBackTheStepsValueWhateverReceptionDidSince) {
    start();
    drag("DragTweak35", 4); // ER-1 Synth 1 "pitch" 2 -> 6
    for (const Bytes& m : {Bytes{0xB9, 99, 2}, Bytes{0xB9, 98, 2}, Bytes{0xB9, 6, 50}})
        ASSERT_TRUE(bus->deliver(0, m));
    QCoreApplication::processEvents();
    ASSERT_EQ(field("DragTweak35")->Caption(), "50");
    bus->clearSent();
    form->UndoAction->trigger();
    // A step keeps the values themselves, 2 and 6, not the difference of 4. Subtracting the
    // difference from the received 50 would give 46.
    EXPECT_EQ(field("DragTweak35")->Caption(), "2");
    EXPECT_EQ(sentSequences(), (Sends{{0xB9, 2, 2, 2}}));
    form->RedoAction->trigger();
    EXPECT_EQ(field("DragTweak35")->Caption(), "6");
}

TEST_F(FormUndo, ShortcutsUndoAndRedoWithoutPlayingNotes) {
    start();
    keypad("DragTweak9", Qt::Key_Plus); // 100 -> 101
    keypad("DragTweak9", Qt::Key_Plus); // -> 102
    TDragTweak* cutoff = field("DragTweak9");
    ASSERT_TRUE(cutoff->hasFocus());
    bus->clearSent();
    // Plain Z plays a note in this window, so the focused field is where a shortcut could be
    // mistaken for one. Both Ctrl+Shift+Z and Ctrl+Y must redo.
    QTest::keyClick(cutoff, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(cutoff, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cutoff->Caption(), "100");
    QTest::keyClick(cutoff, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(cutoff->Caption(), "101");
    QTest::keyClick(cutoff, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(cutoff->Caption(), "102");
    // Only the NRPN sequences of the steps: no note went out.
    EXPECT_EQ(sentSequences(),
              (Sends{{0xB0, 3, 8, 101}, {0xB0, 3, 8, 100}, {0xB0, 3, 8, 101}, {0xB0, 3, 8, 102}}));
}

TEST_F(FormUndo, AFailedSendShowsOneErrorAndTheStepStillMoves) {
    start();
    for (TDragTweak* f : group("er1a1")->Fields)
        f->SetPosition(1);
    groupCommand("er1a1", form->Reset1);
    const QStringList reset = captionsOf("er1a1");
    bus->clearSent();
    bus->failSendsWith = "boom";
    form->UndoAction->trigger();
    // The step covers five fields, but its failure is reported once. The fields are still put
    // back, so the window and the history stay in agreement.
    EXPECT_EQ(errors, QStringList{"boom."});
    EXPECT_EQ(captionsOf("er1a1"), (QStringList{"1", "1", "1", "smooth", "1"}));
    EXPECT_TRUE(form->RedoAction->isEnabled());
    form->RedoAction->trigger();
    EXPECT_EQ(errors, (QStringList{"boom.", "boom."}));
    EXPECT_EQ(captionsOf("er1a1"), reset);
    EXPECT_TRUE(bus->sent().empty());

    // A step whose own send fails is kept: it did change the field.
    QTest::mouseClick(field("DragTweak9"), Qt::LeftButton, Qt::NoModifier, PressAt);
    // The click above also tried to send and failed, so its error is removed to count the key's
    // error alone.
    errors.clear();
    QTest::keyClick(field("DragTweak9"), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(errors, QStringList{"boom."});
    EXPECT_EQ(form->UndoAction->text(), "Undo Edit cutoff (EA-1 Part 1)");
}

TEST_F(FormUndo, HistoryKeepsTheLastThousandSteps) {
    start();
    TDragTweak* cutoff = field("DragTweak9");
    QTest::mouseClick(cutoff, Qt::LeftButton, Qt::NoModifier, PressAt);
    // Five steps more than the limit, so the five oldest must drop out. The surplus is odd on
    // purpose: those steps run 100, 101, 100, 101, 100, 101, so the oldest value that can be
    // reached is 101 and differs from the starting 100.
    constexpr int Steps = TEditHistory::Limit + 5;
    // 100, 101, 100, 101, ...: every step changes the value.
    for (int i = 0; i < Steps; ++i)
        QTest::keyClick(cutoff, i % 2 == 0 ? Qt::Key_Plus : Qt::Key_Minus, Qt::KeypadModifier);
    ASSERT_EQ(cutoff->Caption(), "101");
    EXPECT_EQ(stack().count(), TEditHistory::Limit);
    for (int i = 0; i < TEditHistory::Limit; ++i)
        form->UndoAction->trigger();
    EXPECT_FALSE(stack().canUndo());
    EXPECT_EQ(cutoff->Caption(), "101"); // the value after the five steps that were dropped
    bus->clearSent();
    // With nothing left to undo, triggering the action once more must send nothing.
    form->UndoAction->trigger();
    EXPECT_TRUE(bus->sent().empty());
}

} // namespace
