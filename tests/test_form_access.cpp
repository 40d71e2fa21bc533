// The window without the mouse and without sight: what a screen reader is told about each
// control, and the keys that reach the fields.
#include "support/FormFixture.h"

#include "controls/EditHistory.h"
#include "controls/HelpWindows.h"
#include "controls/KeyboardReach.h"
#include "controls/TShape.h"
#include "core/ParameterMap.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <set>
#include <vector>

namespace {

using WindowSupport::NrpnSent;
using Sends = std::vector<NrpnSent>;

// Adds three shortcuts to the shared fixture: the accessible object behind a control, the undo
// stack the window writes to, and the widget that holds the focus right now. The tests below drive
// keys and accessible values through these, then compare what the window shows, what it sent on
// the bus and what it recorded for undo.
class FormAccess : public FormFixture {
protected:
    // Asks Qt for the same interface a screen reader would get. Qt keeps and owns the result, so
    // nothing here deletes it; a null result means Qt has no interface for the object, which is
    // why several tests assert on it before going on.
    QAccessibleInterface* a11y(QObject* object) const {
        return QAccessible::queryAccessibleInterface(object);
    }
    QUndoStack& stack() const { return form->History().Stack(); }
    // Looked up afresh on every call, so a loop that sends a key to focus() follows the focus as
    // it moves. It is null when no widget of the application has the focus.
    QWidget* focus() const { return QApplication::focusWidget(); }
};

TEST_F(FormAccess, FieldsAreNamedValuedSlidersWithTheirHints) {
    start(false);
    // A set folds equal names into one entry, so the count after the loop falls short when two
    // fields are announced with the same name.
    QSet<QString> names;
    for (TDragTweak* f : form->AllFields) {
        SCOPED_TRACE(f->objectName().toStdString());
        QAccessibleInterface* field = a11y(f);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->role(), QAccessible::Slider);
        const auto* group = qobject_cast<QGroupBox*>(f->parentWidget());
        // The group title comes first, with a space after it, because a field's own word such as
        // "pitch" does not say which group it belongs to: "ER-1 Synth 1 pitch".
        EXPECT_TRUE(field->text(QAccessible::Name).startsWith(group->title() + ' '));
        names.insert(field->text(QAccessible::Name));
        EXPECT_EQ(field->text(QAccessible::Value), f->DisplayText());
        EXPECT_EQ(field->text(QAccessible::Description), f->toolTip());
        EXPECT_TRUE(field->state().focusable);
        QAccessibleValueInterface* value = field->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toInt(), f->Position());
        EXPECT_EQ(value->minimumValue().toInt(), 0);
        // The value a screen reader gets is an index into the field's list, not the text shown.
        // The range therefore runs from 0 to one less than the number of entries: a list of 128
        // entries gives 0 to 127.
        EXPECT_EQ(value->maximumValue().toInt(), f->Items().size() - 1);
        EXPECT_EQ(value->minimumStepSize().toInt(), 1);
    }
    EXPECT_EQ(names.size(), 116);
    EXPECT_EQ(a11y(field("DragTweak35"))->text(QAccessible::Name), "ER-1 Synth 1 pitch");
    EXPECT_EQ(a11y(field("DragTweak38"))->text(QAccessible::Value), "sin");
}

TEST_F(FormAccess, AValueSetByAScreenReaderIsShownSentAndOneUndoStep) {
    start();
    // The index of the channel box becomes the low half of the status byte: index 9 gives 0xB0 + 9
    // = 0xB9, the first number in the sends expected below.
    form->erchannel->setCurrentIndex(9);
    TDragTweak* wave = field("DragTweak38"); // ER-1 Synth 1 wave: sin, tri
    // Goes in through the accessible value interface, not SetPosition, so the display, the send
    // and the undo step are all shown to follow from what a screen reader does.
    a11y(wave)->valueInterface()->setCurrentValue(1);
    EXPECT_EQ(wave->Caption(), "tri");
    // Position 1 goes out as 127, not as 1: the list has two entries, and its last one is sent as
    // the top of the range.
    EXPECT_EQ(sentSequences(), (Sends{{0xB9, 2, 3, 127}}));
    // An assertion, because the undo below needs exactly this one step to bring "sin" back.
    ASSERT_EQ(stack().count(), 1);
    form->UndoAction->trigger();
    EXPECT_EQ(wave->Caption(), "sin");

    // Beyond the list it stops at the end, as the keypad does, and still sends.
    bus->clearSent();
    // The pitch has 128 entries, so 500 is held at index 127 and the send carries that same 127,
    // not the number asked for.
    a11y(field("DragTweak35"))->valueInterface()->setCurrentValue(500);
    EXPECT_EQ(field("DragTweak35")->Position(), 127);
    EXPECT_EQ(sentSequences(), (Sends{{0xB9, 2, 2, 127}}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormAccess, EveryOtherControlIsNamedForWhatItDoes) {
    start(); // the device boxes show a device: their names are not their entries
    // The role does two jobs: it is compared with what the control reports, and it picks out the
    // drop-downs, which get the further check on their label.
    const struct {
        QObject* object;
        const char* name;
        QAccessible::Role role;
    } cases[] = {
        {form->outbox, "MIDI output", QAccessible::ComboBox},
        {form->inbox, "MIDI input", QAccessible::ComboBox},
        {form->channel, "EA-1 Part 1 channel", QAccessible::ComboBox},
        {form->channel2, "EA-1 Part 2 channel", QAccessible::ComboBox},
        {form->erchannel, "ER-1 channel", QAccessible::ComboBox},
        {form->contfire, "Continuous Fire", QAccessible::CheckBox},
        {form->contupdate, "Continuous Update", QAccessible::CheckBox},
        {form->showhint1, "Show hint", QAccessible::CheckBox},
        {form->ea1synth12->lineEdit(), "Patch name", QAccessible::EditableText},
        {form->inLED, "MIDI input activity", QAccessible::Client},
        {group("ea1part1"), "EA-1 Part 1", QAccessible::Grouping},
        {group("er1efx"), "ER-1 EFX", QAccessible::Grouping},
        {form->libbox, "Library", QAccessible::Grouping},
        {form->PopupMenu1, "Group commands", QAccessible::PopupMenu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* control = a11y(c.object);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->role(), c.role);
        EXPECT_EQ(control->text(QAccessible::Name), c.name);
        if (c.role != QAccessible::ComboBox)
            continue;
        // A screen reader may also name a drop-down by the label it is labelled by.
        const auto labels = control->relations(QAccessible::Label);
        // Exactly one label must be tied to the box. The assertion also keeps front() from being
        // called on an empty list.
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name), c.name);
    }

    // The library's buttons: what each does, to which group.
    QSet<QString> names;
    for (QPushButton* button : form->libbox->findChildren<QPushButton*>())
        names.insert(a11y(button)->text(QAccessible::Name));
    // Built from the groups themselves, two names for each, so a group added without its Store and
    // Recall buttons makes the two sets differ.
    QSet<QString> expected;
    for (TParamGroup* g : form->Groups)
        expected << "Store " + g->title() << "Recall " + g->title();
    EXPECT_EQ(names, expected);
    // 26 is two buttons for each of 13 groups. Groups with the same title would shrink both sets
    // alike and still compare equal; the fixed count catches that.
    EXPECT_EQ(names.size(), 26);
    // The sets show which names exist but not which button carries which. Two buttons with their
    // names swapped would pass above, so one button is tied to its name here.
    EXPECT_EQ(a11y(form->LibraryButton("Button16"))->text(QAccessible::Name),
              "Store ER-1 Close Hihat");
}

TEST_F(FormAccess, ADropDownGivesItsEntryAsItsTextAndItsSelectedChild) {
    start();
    // Index 4 is the entry for channel 5, which the check after the loop expects as the value "5".
    form->channel->setCurrentIndex(4);
    const struct {
        QComboBox* box;
        const char* name;
    } cases[] = {
        {form->channel, "EA-1 Part 1 channel"},
        {form->erchannel, "ER-1 channel"},
        {form->outbox, "MIDI output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* box = a11y(c.box);
        // The entries may carry padding, as " 16" does further down. The text a screen reader gets
        // is expected without it, so both sides are compared trimmed.
        const QString entry = c.box->currentText().trimmed();
        ASSERT_FALSE(entry.isEmpty());
        EXPECT_EQ(box->text(QAccessible::Name), c.name);
        EXPECT_EQ(box->text(QAccessible::Value), entry);
        ASSERT_NE(box->textInterface(), nullptr);
        EXPECT_EQ(box->textInterface()->text(0, -1), entry);
        // Stops here on a mismatch, since the loop below pairs child i with entry i of the box and
        // relies on both having the same length.
        ASSERT_EQ(box->childCount(), c.box->count());
        QStringList selected;
        for (int i = 0; i < box->childCount(); ++i) {
            QAccessibleInterface* item = box->child(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            // The way back has to agree with the way down: the child names the box as its parent,
            // and the box finds the child at the index it was asked for.
            EXPECT_EQ(item->parent(), box);
            EXPECT_EQ(box->indexOfChild(item), i);
            EXPECT_EQ(item->text(QAccessible::Name), c.box->itemText(i).trimmed());
            if (item->state().selected)
                selected.append(item->text(QAccessible::Name));
        }
        // Comparing whole lists demands exactly one selected child, and that it is the current
        // entry; none selected, or a second one, fails.
        EXPECT_EQ(selected, QStringList{entry});
    }
    EXPECT_EQ(a11y(form->channel)->text(QAccessible::Value), "5");

    // A list that shrinks drops the entries it no longer has; one that grows gains them.
    QComboBox* channel = form->channel;
    // Index 15 is the last of 16 entries. Without it the valid children are 0 to 14, so child 15
    // must be null and not a leftover of the removed entry. Adding an entry again has to bring
    // child 15 back with the new text.
    channel->removeItem(15);
    EXPECT_EQ(a11y(channel)->childCount(), 15);
    EXPECT_EQ(a11y(channel)->child(15), nullptr);
    channel->addItem(QStringLiteral(" 16"));
    EXPECT_EQ(a11y(channel)->child(15)->text(QAccessible::Name), "16");
}

TEST_F(FormAccess, TheNeverShownButtonIsNotInTheTreeAndTakesNoFocus) {
    start(false);
    // Walks the accessible tree from the window down, with a list of nodes still to visit in place
    // of recursion. Children reported as null are skipped.
    std::vector<QAccessibleInterface*> todo{a11y(form.get())};
    int seen = 0;
    while (!todo.empty()) {
        QAccessibleInterface* node = todo.back();
        todo.pop_back();
        ++seen;
        EXPECT_NE(node->object(), form->Button1);
        EXPECT_NE(node->text(QAccessible::Name), "Button1");
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* child = node->child(i))
                todo.push_back(child);
    }
    // Guards against an empty success: a walk that ended early would not meet the button either.
    // Having seen more nodes than there are fields shows that it went deep enough to count.
    EXPECT_GT(seen, ParameterMap::FieldCount);
    // Once round the whole focus chain with Tab.
    form->channel->setFocus();
    // Ends at the first failure, so one bad stop does not repeat its message. HasFailure() also
    // counts failures from the tree walk above, in which case no Tab is pressed at all.
    for (int i = 0; i < 60 && !HasFailure(); ++i) {
        QTest::keyClick(focus(), Qt::Key_Tab);
        EXPECT_NE(focus(), form->Button1);
    }
}

TEST_F(FormAccess, TheFieldKeysStepTheFocusedFieldAndSendEachStep) {
    start();
    form->erchannel->setCurrentIndex(9);
    TDragTweak* pitch = field("DragTweak35"); // 128 entries
    // Plain arrows move by 1, Shift with an arrow or a Page key by 10, and Home and End go to the
    // ends. The last two rows run into a limit: Up at 127 stays there, and Page Down from 5 stops
    // at 0 instead of reaching -5.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from, to;
    } cases[] = {
        {Qt::Key_Up, Qt::NoModifier, 64, 65},     {Qt::Key_Down, Qt::NoModifier, 64, 63},
        {Qt::Key_Up, Qt::ShiftModifier, 64, 74},  {Qt::Key_Down, Qt::ShiftModifier, 64, 54},
        {Qt::Key_PageUp, Qt::NoModifier, 64, 74}, {Qt::Key_PageDown, Qt::NoModifier, 64, 54},
        {Qt::Key_Home, Qt::NoModifier, 64, 0},    {Qt::Key_End, Qt::NoModifier, 64, 127},
        {Qt::Key_Up, Qt::NoModifier, 127, 127},   {Qt::Key_PageDown, Qt::NoModifier, 5, 0},
    };
    pitch->setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString() + " from " +
                     std::to_string(c.from));
        // The start position is set before the undo stack and the sent messages are emptied, so
        // whatever setting it leaves behind is not counted as the work of the key.
        pitch->SetPosition(c.from);
        stack().clear();
        bus->clearSent();
        QTest::keyClick(pitch, c.key, c.modifiers);
        EXPECT_EQ(pitch->Position(), c.to);
        // The send is expected even when the position cannot move: Up at 127 sends 127 again. The
        // undo stack differs, as the next check shows: a key that changed nothing leaves no step.
        EXPECT_EQ(sentSequences(), (Sends{{0xB9, 2, 2, c.to}}));
        EXPECT_EQ(stack().count(), c.from == c.to ? 0 : 1);
    }
    // Another field, another group: the keys go to the one with the focus.
    TDragTweak* cutoff = field("DragTweak9");
    const int before = cutoff->Position();
    cutoff->setFocus();
    QTest::keyClick(cutoff, Qt::Key_Up);
    EXPECT_EQ(cutoff->Position(), before + 1);
    // 0 is where the last row of the table left the pitch, so this shows that the key for the
    // cutoff did not touch it.
    EXPECT_EQ(pitch->Position(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormAccess, F6AndTheArrowsMoveTheFocusThroughTheFieldsInReadingOrder) {
    start(false);
    const auto& groups = form->Groups;
    // Starts on a check box, outside the fields, so the first F6 has to enter the current group
    // and not step on to the next one.
    form->contfire->setFocus();
    QTest::keyClick(form->contfire, Qt::Key_F6);
    EXPECT_EQ(focus(), groups[0]->Fields.front()) << "into the current group";
    QTest::keyClick(focus(), Qt::Key_F6);
    EXPECT_EQ(focus(), groups[1]->Fields.front());
    EXPECT_EQ(form->currentGroup, groups[1]);
    // Two steps back from the second group: the first returns to groups[0], the second goes round
    // the start to the last group.
    QTest::keyClick(focus(), Qt::Key_F6, Qt::ShiftModifier);
    QTest::keyClick(focus(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(focus()->parentWidget(), groups.back()) << "round from the first group";

    // Left and Right walk the fields as they read: rows from the top, each from the left
    // (Porta, set a little lower, reads with the top row), then on into the next group.
    const QStringList reading = {
        "DragTweak1", "DragTweak4",  "DragTweak2",  "DragTweak3",  "DragTweak9",  "DragTweak10",
        "DragTweak7", "DragTweak8",  "DragTweak12", "DragTweak11", "DragTweak17", "DragTweak6",
        "DragTweak5", "DragTweak15", "DragTweak16", "DragTweak14", "DragTweak13"};
    form->Field("DragTweak1")->setFocus();
    QStringList walked{focus()->objectName()};
    // Starts at 1 because the first name is already in the walked list: 17 fields take 16 presses.
    // The press after the loop is the one that leaves the group.
    for (qsizetype i = 1; i < reading.size(); ++i) {
        QTest::keyClick(focus(), Qt::Key_Right);
        walked.append(focus()->objectName());
    }
    EXPECT_EQ(walked.join(' ').toStdString(), reading.join(' ').toStdString());
    QTest::keyClick(focus(), Qt::Key_Right);
    EXPECT_EQ(focus()->parentWidget(), groups[1]);
    EXPECT_EQ(form->currentGroup, groups[1]);
    // Going back enters the group at its last field in reading order, not at its first, so Left
    // undoes the Right before it.
    QTest::keyClick(focus(), Qt::Key_Left);
    EXPECT_EQ(focus()->objectName().toStdString(), reading.back().toStdString());
    // Round the whole window: every field once, and back at the start; Left from the first
    // field goes to the last group.
    QWidget* origin = form->Field("DragTweak1");
    origin->setFocus();
    std::set<QWidget*> seen;
    // The body runs before the test because the focus begins on the origin; testing first would
    // end the walk before any key was pressed. The set counts a field once, so its size is
    // compared with the number of fields.
    do {
        seen.insert(focus());
        QTest::keyClick(focus(), Qt::Key_Right);
    } while (focus() != origin && seen.size() <= form->AllFields.size());
    EXPECT_EQ(seen.size(), form->AllFields.size());
    QTest::keyClick(focus(), Qt::Key_Left);
    EXPECT_EQ(focus()->parentWidget(), groups.back());
    EXPECT_TRUE(bus->sent().empty()) << "moving the focus sends nothing";
}

TEST_F(FormAccess, ShiftF10AndTheMenuKeyOpenTheFocusedGroupsMenu) {
    // Explore, Mutate and the group commands are only in the group menu: the keyboard must
    // reach it as a right-click does, on the group of the focused field.
    start(false);
    QMenu* menu = form->PopupMenu1;
    // The same field has to open the menu with either key, so the checks run once for Shift+F10
    // and once for the Menu key.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        TDragTweak* pitch = form->Field("DragTweak35"); // ER-1 Synth 1 pitch
        pitch->setFocus();
        QTest::keyClick(pitch, key, modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 1000)) << int(key);
        EXPECT_EQ(form->currentGroup, pitch->parentWidget());
        // The menu entry carries the group's title, so its text shows that the menu was set up for
        // the group of the focused field.
        EXPECT_EQ(form->Explore1->text(), QStringLiteral("Explore ER-1 Synth 1…"));
        // Closed before the next pass; a menu still open from the first key would satisfy the wait
        // without the second key doing anything.
        menu->hide();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormAccess, SpaceAndNoteKeysPlayOnEveryControlAndReturnWorksIt) {
    start();
    QComboBox* channel = form->channel;
    channel->setFocus();
    const int index = channel->currentIndex();
    // Space is held around the note, so the order of the messages is known: pedal down, the note's
    // two messages, pedal up.
    QTest::keyPress(channel, Qt::Key_Space);
    QTest::keyPress(channel, Qt::Key_C);
    QTest::keyRelease(channel, Qt::Key_C);
    QTest::keyRelease(channel, Qt::Key_Space);
    EXPECT_FALSE(channel->view()->isVisible()) << "Space opened the list";
    EXPECT_EQ(channel->currentIndex(), index);
    const auto out = sent();
    // The checks below index into the list, so the number of messages has to be settled first.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0][0], 0xB0); // the sustain pedal down
    EXPECT_EQ(out[0][1], 64);
    EXPECT_NE(out[0][2], 0);
    EXPECT_EQ(out[1][0], 0x90);
    // The note is 36 + 4 = 40. The key's place on the keyboard decides the pitch, not the letter
    // printed on it.
    EXPECT_EQ(out[1][1], 36 + 4); // C on the bottom row is E
    // The same controller as the first message, now with value 0: letting go of Space releases the
    // pedal.
    EXPECT_EQ(out[3], (Bytes{0xB0, 64, 0}));

    // A letter does not pick a device by its first letter, and Space does not tick a box.
    bus->outputNames = {"Out A", "Zeta"};
    // A drop-down in Qt normally jumps to an entry by the letter typed; in this window letters
    // belong to the note keys.
    QTest::keyClick(form->outbox, Qt::Key_Z);
    EXPECT_EQ(form->outbox->currentIndex(), 0);
    QCheckBox* fire = form->contfire;
    QTest::keyClick(fire, Qt::Key_Space);
    // The box is expected to be ticked from the start. Space must leave it so, and the Return
    // below must then clear it.
    EXPECT_TRUE(fire->isChecked());

    // Return does what Space would have done.
    QTest::keyClick(fire, Qt::Key_Return);
    EXPECT_FALSE(fire->isChecked());
    QTest::keyClick(channel, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([channel] { return channel->view()->isVisible(); }, 1000));
    channel->hidePopup();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormAccess, EscapeStopsTheNotesAtItsFirstPressAfterAMenuClosedWithEscape) {
    start();
    TDragTweak* cutoff = field("DragTweak9");
    cutoff->setFocus();
    // The menu is found through the Undo action it holds. Without any associated object, or when
    // the first one is not a menu, the pointer is null and the assertion below stops the test.
    QMenu* edit = form->UndoAction->associatedObjects().isEmpty()
                      ? nullptr
                      : qobject_cast<QMenu*>(form->UndoAction->associatedObjects().front());
    ASSERT_NE(edit, nullptr);
    // Opened from the menu bar, as a press on its title does.
    QTest::mouseClick(form->MainMenu, Qt::LeftButton, {},
                      form->MainMenu->actionGeometry(edit->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->isVisible(); }, 1000));
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([edit] { return !edit->isVisible(); }, 1000));
    // The Escape that closes the menu must be used up by it. Checked before the next key, since
    // that one is expected to send.
    EXPECT_TRUE(bus->sent().empty()) << "closing the menu stops nothing";

    QTest::keyClick(focus(), Qt::Key_Escape);
    const auto out = sent();
    ASSERT_EQ(out.size(), 6u) << "the first Escape after the menu";
    // Controller 123 is All Notes Off in the MIDI standard, sent here on the first channel.
    EXPECT_EQ(out[0], (Bytes{0xB0, 123, 0}));
    // Emptied so that the second press is counted alone. It must send six messages again: stopping
    // does not depend on a note having been played, nor on whether the last Escape already stopped
    // them.
    bus->clearSent();
    QTest::keyClick(focus(), Qt::Key_Escape);
    EXPECT_EQ(sent().size(), 6u) << "and each one after it";
}

TEST_F(FormAccess, AfterTheMenuBarLetsGoTheNextKeyGoesToTheFieldThatHadIt) {
    // Through the window, as the system delivers keys: to the focused control, or to the open
    // menu while one is open.
    const struct {
        const char* what;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        bool menuOpens;
        bool barTakesKeys;
    } cases[] = {
        {"Alt+M, Escape", {{Qt::Key_M, Qt::AltModifier}, {Qt::Key_Escape, {}}}, true, true},
        {"Alt+M, Right, Escape",
         {{Qt::Key_M, Qt::AltModifier}, {Qt::Key_Right, {}}, {Qt::Key_Escape, {}}},
         true,
         true},
        {"Alt alone, Escape", {{Qt::Key_Alt, {}}, {Qt::Key_Escape, {}}}, false, true},
        {"F10", {{Qt::Key_F10, {}}}, false, false}, // not a menu key here, nor in Qt
    };
    start();
    QWindow* window = form->windowHandle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->contupdate->setFocus(); // F6 from here: the current group's first field
        QTest::keyClick(window, Qt::Key_F6);
        auto* porta = qobject_cast<TDragTweak*>(focus());
        ASSERT_NE(porta, nullptr);
        bool opened = false, barHeld = false;
        for (const auto& [key, modifiers] : c.keys) {
            QTest::keyClick(window, key, modifiers);
            // Noted after each key and kept, because the closing Escape takes both states away
            // again and a look at the end would miss them.
            opened = opened || QApplication::activePopupWidget() != nullptr;
            barHeld = barHeld || form->MainMenu->hasFocus();
        }
        EXPECT_EQ(opened, c.menuOpens);
        EXPECT_EQ(barHeld, c.barTakesKeys);
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        // The focus must return to the very field that had it before the menu keys, not just to
        // some control in the window.
        EXPECT_EQ(focus(), porta);
        EXPECT_FALSE(form->MainMenu->hasFocus());
        porta->SetPosition(40);
        bus->clearSent();
        // The decisive key: a menu bar still holding the keyboard would answer Up by opening a
        // menu. The field has to go from 40 to 41 and send that value instead.
        QTest::keyClick(window, Qt::Key_Up);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Up opened a menu";
        EXPECT_EQ(porta->Position(), 41);
        EXPECT_EQ(sentSequences(), (Sends{{0xB0, 3, porta->Tag, 41}}));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormAccess, EscapeInAnOpenListOnlyClosesIt) {
    start();
    for (QComboBox* box : {form->channel, form->outbox}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        box->showPopup();
        // The open list sits in a top-level window of its own, so its visibility is watched there
        // and not on the box.
        QWidget* list = box->view()->window();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 1000));
        // As the system delivers it: to the list's own window, which holds the keyboard.
        QTest::keyClick(list->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 1000));
        // Runs for both boxes with nothing emptied in between, so neither opening nor closing
        // either list may send a message.
        EXPECT_TRUE(bus->sent().empty()) << "closing the list stops nothing";
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// Needs no window or fixture: the placement is worked out from rectangles alone, so any screen
// size can be tried.
TEST(KeyboardMapPlace, BesideTheMainWindowWhereverThereIsRoom) {
    const QSize map(560, 500);
    const QRect wide(0, 0, 1920, 1080), laptop(0, 0, 1280, 1024);
    // The gap is 4 pixels. Right: 100 + 714 + 4 = 818. Left, when 1000 + 714 + 4 + 560 passes
    // 1920: 1000 - 4 - 560 = 436. Vertically, 700 is pulled up to 1080 - 500 = 580. On the 1280
    // screen neither side has room, but 714 + 4 + 560 = 1278 fits, so the main window moves to 1
    // and the map goes to 1 + 714 + 4 = 719.
    const struct {
        const char* where;
        QRect screen, main;
        QPoint topLeft;
        bool mainMoves;
        QPoint mainTo;
    } cases[] = {
        {"right", wide, {100, 100, 714, 567}, {818, 100}, false, {}},
        {"left", wide, {1000, 100, 714, 567}, {436, 100}, false, {}},
        {"kept on the screen vertically", wide, {100, 700, 714, 567}, {818, 580}, false, {}},
        {"the main window moves over", laptop, {283, 228, 714, 567}, {719, 228}, true, {1, 228}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const HelpWindows::Beside place = HelpWindows::PlaceBeside(c.main, map, c.screen);
        EXPECT_EQ(place.topLeft, c.topLeft);
        EXPECT_EQ(place.mainMoves, c.mainMoves);
        // When the main window has to move, the overlap is judged against the place it moves to,
        // as the map may cover the place it leaves.
        const QRect main = place.mainMoves ? QRect(place.mainMovesTo, c.main.size()) : c.main;
        if (c.mainMoves) {
            EXPECT_EQ(place.mainMovesTo, c.mainTo);
        }
        EXPECT_FALSE(QRect(place.topLeft, map).intersects(main));
        EXPECT_TRUE(c.screen.contains(QRect(place.topLeft, map)));
    }
    // Too narrow for both side by side: below, else above, else the corner.
    const QRect narrow(0, 0, 1024, 1400);
    // Side by side needs 1278 pixels and the screen has 1024. Below the window the map starts at
    // 100 + 567 + 4 = 671 and ends at 1171, within 1400.
    EXPECT_EQ(HelpWindows::PlaceBeside({150, 100, 714, 567}, map, narrow).topLeft,
              QPoint(150, 671));
    // Below would start at 1371 and run past 1400, so the map goes above: 800 - 4 - 500 = 296.
    EXPECT_EQ(HelpWindows::PlaceBeside({150, 800, 714, 567}, map, narrow).topLeft,
              QPoint(150, 296));
}

} // namespace
