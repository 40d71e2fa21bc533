#include "support/FormFixture.h"

#include "controls/ControllerTiesWindow.h"
#include "controls/DeviceBoxes.h"
#include "controls/EditHistory.h"
#include "core/StoredSettings.h"
#include "midi/TMidiInput.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTableWidget>
#include <QUndoStack>

namespace {

using ControllerTies::Mode;
using ControllerTies::TargetKind;

constexpr int InstrumentIn = 0; // "In A", the window's input at start
constexpr int ControllerIn = 1; // "In B", chosen as the controller here

class FormController : public FormFixture {
protected:
    TForm1& startWithController() {
        TForm1& w = start();
        w.ControllerClick();
        choose(w.controllerbox, w.controllerbox->findText("In B"));
        EXPECT_EQ(w.Devices().ControllerChoice(), "In B");
        EXPECT_TRUE(w.ControllerInput1->IsOpen());
        w.ControllerWindow->close();
        EXPECT_TRUE(showActive());
        return w;
    }

    void fromController(const std::vector<Bytes>& messages) {
        for (const auto& m : messages)
            ASSERT_TRUE(bus->deliver(ControllerIn, m));
        QCoreApplication::processEvents();
    }

    void learn(TDragTweak* target, int channel, int controller) {
        target->setFocus();
        if (!form->LearnAction->isChecked())
            form->LearnAction->trigger();
        ASSERT_TRUE(target->Armed());
        fromController({{std::uint8_t(0xB0 | channel), std::uint8_t(controller), 64}});
        ASSERT_FALSE(target->Armed());
    }

    QUndoStack& stack() const { return form->History().Stack(); }
};

TEST_F(FormController, LearnArmsTheFocusedFieldAndTheNextControlChangeTiesToIt) {
    TForm1& w = startWithController();
    TDragTweak* cutoff = field("DragTweak1");
    TDragTweak* other = field("DragTweak2");
    const int before = cutoff->Position();

    // Ctrl+Shift+L plays no note; it turns Learn on and arms the focused field.
    cutoff->setFocus();
    QTest::keyClick(cutoff, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(w.LearnAction->isChecked());
    EXPECT_TRUE(cutoff->Armed());
    // A screen reader reads it in the field's description, in place of the hint.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(cutoff);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Description), TDragTweak::ArmedDescription);
    EXPECT_TRUE(sent().empty());
    // The armed field follows the focus.
    other->setFocus();
    EXPECT_FALSE(cutoff->Armed());
    EXPECT_TRUE(other->Armed());
    cutoff->setFocus();

    // A note or a program change ties nothing; the control change does, and moves nothing.
    fromController({{0x90, 60, 100}, {0xC0, 5}});
    EXPECT_TRUE(cutoff->Armed());
    fromController({{0xB3, 74, 10}});
    EXPECT_FALSE(cutoff->Armed());
    EXPECT_EQ(reader->text(QAccessible::Description), cutoff->toolTip());
    ASSERT_EQ(w.Controller().Ties().List().size(), 1u);
    const auto tie = w.Controller().Ties().List()[0];
    EXPECT_EQ(tie.channel, 3);
    EXPECT_EQ(tie.controller, 74);
    EXPECT_EQ(tie.target.index, cutoff->BoundField());
    EXPECT_EQ(cutoff->Position(), before);
    EXPECT_TRUE(sent().empty()); // never forwarded

    // Learning the same controller for another field replaces the tie.
    learn(other, 3, 74);
    ASSERT_EQ(w.Controller().Ties().List().size(), 1u);
    EXPECT_EQ(w.Controller().Ties().List()[0].target.index, other->BoundField());

    // Escape disarms, and sends no All notes off while it does.
    cutoff->setFocus();
    ASSERT_TRUE(cutoff->Armed());
    QTest::keyClick(cutoff, Qt::Key_Escape);
    EXPECT_FALSE(cutoff->Armed());
    EXPECT_TRUE(sent().empty());
    // Learn off disarms too.
    other->setFocus();
    ASSERT_TRUE(other->Armed());
    w.LearnAction->trigger();
    EXPECT_FALSE(other->Armed());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormController, ATiedKnobIsAUserEditSentAtOnceOneUndoStepPerTurn) {
    TForm1& w = startWithController();
    TDragTweak* cutoff = field("DragTweak1"); // a 0..127 field
    learn(cutoff, 0, 20);
    w.LearnAction->trigger();
    cutoff->KeyEdit(64);
    bus->clearSent();
    const int steps = stack().count();

    // Far from the field: picked up only once it passes 64.
    fromController({{0xB0, 20, 10}, {0xB0, 20, 30}});
    EXPECT_EQ(cutoff->Position(), 64);
    EXPECT_TRUE(sent().empty());
    fromController({{0xB0, 20, 70}, {0xB0, 20, 71}, {0xB0, 20, 72}});
    EXPECT_EQ(cutoff->Position(), 72);
    // Sent at once, once for the pass, with the value it ended at.
    const auto group = w.Model().groupDef(w.Model().groupOf(cutoff->BoundField()));
    const auto sequences = sentSequences();
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_EQ(sequences[0].msb, group.msb);
    EXPECT_EQ(sequences[0].lsb, cutoff->Tag);
    EXPECT_EQ(sequences[0].value, 72);
    // One turn, one step, closed 500 ms after its last message.
    fromController({{0xB0, 20, 80}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack().count() == steps + 1; }, 2000));
    QTest::qWait(600);
    fromController({{0xB0, 20, 90}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack().count() == steps + 2; }, 2000));
    w.UndoAction->trigger();
    EXPECT_EQ(cutoff->Position(), 80);
    w.UndoAction->trigger();
    EXPECT_EQ(cutoff->Position(), 64);

    // An encoder in two's complement steps by entries; then without Continuous Fire the turn
    // is sent once it ends.
    w.Controller().Ties().SetMode(0, Mode::RelativeTwosComplement);
    w.contfire->setChecked(false);
    bus->clearSent();
    fromController({{0xB0, 20, 3}, {0xB0, 20, 127}});
    EXPECT_EQ(cutoff->Position(), 66);
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sent().empty(); }, 2000));
    ASSERT_EQ(sentSequences().size(), 1u);
    EXPECT_EQ(sentSequences()[0].value, 66);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormController, ControllerMessagesNeverReachTheInstrumentsDecoder) {
    startWithController();
    TDragTweak* wave = field("DragTweak38"); // ER-1 Synth 1 "wave", NRPN (2, 3)
    const QString before = wave->Caption();
    // An NRPN sequence that would move the field if it came from the instruments.
    fromController({{0xB9, 0x63, 0x02}, {0xB9, 0x62, 0x03}, {0xB9, 0x06, 127}});
    EXPECT_EQ(wave->Caption(), before);
    EXPECT_TRUE(sent().empty());
    // The same from the instruments' input moves it.
    for (const Bytes& m :
         {Bytes{0xB9, 0x63, 0x02}, Bytes{0xB9, 0x62, 0x03}, Bytes{0xB9, 0x06, 127}})
        ASSERT_TRUE(bus->deliver(InstrumentIn, m));
    QCoreApplication::processEvents();
    EXPECT_NE(wave->Caption(), before);
}

TEST_F(FormController, GroupCommandsAreArmedFromTheirMenuItems) {
    TForm1& w = startWithController();
    TParamGroup* part1 = group("ea1part1");
    TDragTweak* cutoff = field("DragTweak1");
    cutoff->setFocus(); // the group of the focused field is the menu's
    cutoff->KeyEdit(cutoff->Position() == 5 ? 6 : 5);
    const int moved = cutoff->Position();
    w.LearnAction->trigger();
    w.PopupMenu1Popup();
    w.Reset1->trigger();
    EXPECT_FALSE(cutoff->Armed());        // the command is, in place of the field
    EXPECT_EQ(cutoff->Position(), moved); // armed, not run
    EXPECT_TRUE(w.LearnAction->text().contains("Reset " + part1->title()));
    fromController({{0xB0, 30, 0}});
    w.LearnAction->trigger();
    ASSERT_EQ(w.Controller().Ties().List().size(), 1u);
    EXPECT_EQ(w.Controller().Ties().List()[0].target.kind, TargetKind::GroupReset);

    fromController({{0xB0, 30, 127}}); // the button pressed
    EXPECT_NE(cutoff->Position(), moved);
    EXPECT_FALSE(sentSequences().empty());

    // Switch A/B is armed from its menu item, even before a sound is held, and a press of its
    // button then switches: there and back again.
    w.LearnAction->trigger();
    ASSERT_TRUE(w.SwitchABAction->isEnabled());
    w.SwitchABAction->trigger();
    EXPECT_TRUE(w.LearnAction->text().contains("Switch A/B"));
    EXPECT_FALSE(w.Compare().Held()); // armed, not run
    fromController({{0xB0, 31, 0}});
    w.LearnAction->trigger();
    EXPECT_FALSE(w.SwitchABAction->isEnabled()); // nothing held yet
    w.HoldAAction->trigger();
    const int held = cutoff->Position();
    field("DragTweak1")->KeyEdit(held == 0 ? 1 : 0);
    const int edited = cutoff->Position();
    ASSERT_NE(edited, held);
    fromController({{0xB0, 31, 127}});
    EXPECT_EQ(cutoff->Position(), held);
    EXPECT_EQ(w.Compare().Current(), CompareAB::Heard::A);
    fromController({{0xB0, 31, 0}, {0xB0, 31, 127}});
    EXPECT_EQ(cutoff->Position(), edited);
}

TEST_F(FormController, TiesAndTheDeviceOutliveARestartAndTheWindowEditsThem) {
    startWithController();
    learn(field("DragTweak1"), 0, 20);
    learn(field("DragTweak2"), 1, 21);
    learn(field("DragTweak3"), 2, 22);
    closeForm();
    EXPECT_EQ(stored(StoredSettings::KeyControllerName), "In B");

    TForm1& again = start();
    EXPECT_EQ(again.Devices().ControllerChoice(), "In B");
    EXPECT_TRUE(again.ControllerInput1->IsOpen());
    ASSERT_EQ(again.Controller().Ties().List().size(), 3u);
    again.ControllerTiesClick();
    ControllerTiesWindow* window = again.TiesWindow;
    ASSERT_EQ(window->Table->rowCount(), 3);
    EXPECT_EQ(window->Table->item(1, 0)->text(), "21");
    EXPECT_EQ(window->Table->item(1, 1)->text(), "2");
    EXPECT_EQ(window->Table->item(1, 2)->text(), field("DragTweak2")->accessibleName());
    window->Table->selectRow(1);
    choose(window->ModeBox, 2);
    EXPECT_EQ(again.Controller().Ties().List()[1].mode, Mode::RelativeOffset64);
    window->Table->selectRow(0);
    QTest::mouseClick(window->RemoveButton, Qt::LeftButton);
    ASSERT_EQ(window->Table->rowCount(), 2);
    EXPECT_EQ(window->Table->item(0, 0)->text(), "21");
    closeForm();

    TForm1& third = start();
    ASSERT_EQ(third.Controller().Ties().List().size(), 2u);
    EXPECT_EQ(third.Controller().Ties().List()[0].mode, Mode::RelativeOffset64);
    third.ControllerTiesClick();
    QTest::mouseClick(third.TiesWindow->RemoveAllButton, Qt::LeftButton);
    EXPECT_TRUE(third.Controller().Ties().List().empty());
    EXPECT_FALSE(third.TiesWindow->RemoveButton->isEnabled());
}

// Two copies of the program on one settings store: each writes only what it changed, the ties
// when they change, so a tie removed in one stays removed when the other, which changed
// another tie and a channel, quits last, and a channel changed in the first stays too.
TEST_F(FormController, TwoCopiesOnOneStoreUndoNoneOfTheOthersChanges) {
    startWithController();
    learn(field("DragTweak1"), 0, 20);
    learn(field("DragTweak2"), 0, 21);
    learn(field("DragTweak3"), 0, 22);
    closeForm();

    TForm1& first = start();
    RecordingPrompts secondPrompts;
    std::unique_ptr<TForm1> second = WindowSupport::StartMemoryWindow(
        bus, dir.path(), WindowSupport::StoredDevices::OutputAndInput, &secondPrompts);
    ASSERT_EQ(second->Controller().Ties().List().size(), 3u);

    first.ControllerTiesClick();
    first.TiesWindow->Table->selectRow(0);
    QTest::mouseClick(first.TiesWindow->RemoveButton, Qt::LeftButton); // the tie of 20
    ASSERT_EQ(first.Controller().Ties().List().size(), 2u);
    first.TiesWindow->close();
    choose(first.channel, 4);

    second->ControllerTiesClick();
    second->TiesWindow->Table->selectRow(2);
    choose(second->TiesWindow->ModeBox, 1); // the tie of 22
    ASSERT_EQ(second->Controller().Ties().List()[2].mode, Mode::RelativeTwosComplement);
    second->TiesWindow->close();
    choose(second->erchannel, 5);

    closeForm();
    second.reset();
    EXPECT_TRUE(secondPrompts.errors.isEmpty()) << secondPrompts.errors.join('|').toStdString();
    EXPECT_EQ(stored(StoredSettings::KeyEa1Ch), "4");
    EXPECT_EQ(stored(StoredSettings::KeyEr1Ch), "5");

    TForm1& again = start();
    const auto& ties = again.Controller().Ties().List();
    ASSERT_EQ(ties.size(), 2u);
    EXPECT_EQ(ties[0].controller, 21);
    EXPECT_EQ(ties[0].mode, Mode::Absolute);
    EXPECT_EQ(ties[1].controller, 22);
    EXPECT_EQ(ties[1].mode, Mode::RelativeTwosComplement);
    EXPECT_EQ(again.channel->currentIndex(), 4);
    EXPECT_EQ(again.erchannel->currentIndex(), 5);
}

TEST_F(FormController, ReturnInTheTiesWindowClosesItAndRemovesNothing) {
    // Return on the list or the mode box is the Close button's, not a press of Remove: a tie
    // goes only when asked.
    TForm1& w = startWithController();
    learn(field("DragTweak1"), 0, 20);
    learn(field("DragTweak2"), 0, 21);
    ControllerTiesWindow* window = w.TiesWindow;
    for (QWidget* focused :
         {static_cast<QWidget*>(window->Table), static_cast<QWidget*>(window->ModeBox)}) {
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            w.ControllerTiesClick();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            focused->setFocus();
            QTest::keyClick(focused, key);
            EXPECT_EQ(w.Controller().Ties().List().size(), 2u)
                << focused->objectName().toStdString();
            EXPECT_FALSE(window->isVisible());
        }
    }
    // On Remove itself, Return presses it.
    w.ControllerTiesClick();
    window->RemoveButton->setFocus();
    QTest::keyClick(window->RemoveButton, Qt::Key_Return);
    EXPECT_EQ(w.Controller().Ties().List().size(), 1u);
}

TEST_F(FormController, TheControllerIsKeptByNameAndReconnectedWhenItComesBack) {
    TForm1& w = startWithController();
    learn(field("DragTweak1"), 0, 20);
    w.LearnAction->trigger();
    bus->inputNames = {"In A"};
    bus->announceChange();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.ControllerInput1->IsOpen());
    EXPECT_EQ(w.controllerbox->currentText(), "In B (not connected)");
    bus->inputNames = {"In A", "In C", "In B"};
    bus->announceChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.controllerbox->currentText(), "In B");
    EXPECT_EQ(w.controllerbox->itemText(0), "(none)");
    field("DragTweak1")->KeyEdit(0);
    ASSERT_TRUE(bus->deliver(2, {0xB0, 20, 1}));
    QCoreApplication::processEvents();
    EXPECT_EQ(field("DragTweak1")->Position(), 1);
    // None stops it, and stays chosen.
    choose(w.controllerbox, 0);
    EXPECT_FALSE(w.ControllerInput1->IsOpen());
    closeForm();
    EXPECT_EQ(stored(StoredSettings::KeyControllerName), "");
}

} // namespace
