/*
 * Triggers the window's menu commands and sends key events to its keyboard player, then checks the
 * messages recorded by the bus, the engine's state and the texts shown. ParameterMap is the
 * reference: the tests walk its groups and fields to work out the expected geometry and NRPN
 * order. Key tests click a field first, because that gives it the focus and makes its group's
 * channel the player's. Channel boxes count from 0, so index 2 is MIDI channel 3. Octave,
 * transpose, velocity and play mode survive closeForm() and are read by the next start().
 */
#include "support/FormFixture.h"

#include "core/ParameterMap.h"
#include "midi/TMidiOutput.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace {

using WindowSupport::NrpnSent;
using Sends = std::vector<NrpnSent>;

class FormMenus : public FormFixture {
protected:
    // Press and release land on this same spot, measured from the field's top left corner, so the
    // click is not a drag.
    static constexpr QPoint PressAt{5, 6};

    // Selects what the player plays on: DragTweak9 leads to the channel of EA-1 Part 1,
    // DragTweak35 to that of the ER-1. The click also sends the field's value as three messages,
    // which a test has to count or clear.
    void pressField(const char* name) {
        QTest::mouseClick(field(name), Qt::LeftButton, Qt::NoModifier, PressAt);
    }
};

TEST_F(FormMenus, MenuBarSitsAboveTheLayoutAndMovesNoControl) {
    start(false);
    QStringList titles;
    for (QAction* menu : form->MainMenu->actions())
        titles.append(menu->text());
    EXPECT_EQ(titles,
              (QStringList{"&File", "&Edit", "&View", "&MIDI", "&Keyboard", "&Library", "&Help"}));

    // The bar's height depends on the platform's style, so it is measured. The window grows by
    // that much and LayoutArea starts right below the bar, which leaves the coordinates inside it
    // unchanged.
    const int bar = form->MainMenu->height();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(form->size(), QSize(706, 520 + bar));
    EXPECT_EQ(form->LayoutArea->geometry(), QRect(0, bar, 706, 520));
    int fields = 0;
    for (const auto& g : ParameterMap::groups()) {
        const QString name = g.nameText();
        EXPECT_EQ(form->Group(name)->geometry(), QRect(g.x, g.y, g.width, g.height));
        for (const auto& f : g.fields) {
            SCOPED_TRACE(f.name);
            const TDragTweak* w = form->Field(f.nameText());
            // A field's place is the corner of its group plus its own offset. mapTo() carries the
            // widget's position up through its parents to LayoutArea, so both sides use the same
            // origin.
            EXPECT_EQ(QRect(w->mapTo(form->LayoutArea, QPoint(0, 0)), w->size()),
                      QRect(g.x + f.x, g.y + f.y, f.width, ParameterMap::FieldHeight));
            ++fields;
        }
    }
    // Shows that the loops above really visited the full set of fields; an empty map would pass
    // them unnoticed.
    EXPECT_EQ(fields, ParameterMap::FieldCount);
    EXPECT_EQ(form->libbox->mapTo(form->LayoutArea, QPoint(0, 0)), QPoint(216, 430));

    EXPECT_EQ(form->UndoAction->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
    EXPECT_EQ(form->RedoAction->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    EXPECT_EQ(form->AllNotesOffAction->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(form->MidiSystemAction->text(), "MIDI system: memory");
    EXPECT_FALSE(form->MidiSystemAction->isEnabled());
}

TEST_F(FormMenus, SendAllGroupsSendsEveryFieldInTheWindowsOrder) {
    start();
    // Index 3 is channel 4, so the messages of EA-1 Part 1 must carry status 0xB3 and not the 0xB0
    // of its starting channel.
    form->channel->setCurrentIndex(3);
    field("DragTweak6")->SetPosition(1); // two entries: "on" goes out as 127
    Sends expected;
    for (const auto& g : ParameterMap::groups()) {
        // Counted from 0 because the number is added to 0xB0. Part 2 and the ER-1 stay on their
        // starting channels, 2 and 10.
        const int channel = g.channelBox == ParameterMap::ChannelBox::Ea1Part1   ? 3
                            : g.channelBox == ParameterMap::ChannelBox::Ea1Part2 ? 1
                                                                                 : 9;
        for (const auto& f : g.fields) {
            const TDragTweak* w = form->Field(f.nameText());
            // A two-entry list sends 0 or 127 and a longer one its position, so the last of three
            // entries goes out as 2.
            const int value = w->Items().size() == 2 ? w->Position() * 127 : w->Position();
            expected.push_back({0xB0 + channel, g.msb, f.lsb, value});
        }
    }
    ASSERT_EQ(expected.size(), 116u);
    form->SendAllAction->trigger();
    EXPECT_EQ(sentSequences(), expected);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormMenus, AllNotesOffStopsHeldKeysAndEveryChannelOnce) {
    start();
    // Both EA-1 parts share channel 3 here, which leaves two different channels to silence: 3 and
    // 10.
    form->channel->setCurrentIndex(2);
    form->channel2->setCurrentIndex(2);
    form->erchannel->setCurrentIndex(9);
    TDragTweak* cutoff = field("DragTweak9"); // EA-1 Part 1: the player plays on channel 3
    pressField("DragTweak9");
    QTest::keyPress(cutoff, Qt::Key_Z);
    QTest::keyPress(cutoff, Qt::Key_Space);
    // Three messages come from the click's NRPN sequence, then the note on for Z and the sustain
    // controller for Space. That puts the note, 36, at index 3.
    ASSERT_EQ(sent().size(), 5u);
    ASSERT_EQ(sent()[3][1], 36);

    bus->clearSent();
    QTest::keyClick(cutoff, Qt::Key_Escape);
    // What the player holds stops first: note 36, then sustain on channel 3. Controller 123, all
    // notes off, and sustain off follow for channels 3 and 10. Channel 3 gets that pair once
    // although two parts use it.
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0x82, 36, 0},
                                          {0xB2, 64, 0},
                                          {0xB2, 123, 0},
                                          {0xB2, 64, 0},
                                          {0xB9, 123, 0},
                                          {0xB9, 64, 0}}));
    bus->clearSent();
    // Escape has already stopped the note and the sustain, so letting go of the keys must not send
    // a second stop.
    QTest::keyRelease(cutoff, Qt::Key_Z);
    QTest::keyRelease(cutoff, Qt::Key_Space);
    EXPECT_TRUE(bus->sent().empty());

    // With a popup open, Escape closes it and sends nothing.
    form->PopupMenu1->popup(form->mapToGlobal(QPoint(50, 80)));
    QMenu* menu = form->PopupMenu1;
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 1000));
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 1000));
    EXPECT_TRUE(bus->sent().empty());

    // No output open: one error box for the whole command.
    form->MidiOutput1->Close();
    form->AllNotesOffAction->trigger();
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(FormMenus, EachPlayModeFromTheMenuPlaysItsNotes) {
    // Intervals are semitones above the key's own note, in the order sent: Major 9th on Q gives
    // 48, 52, 55, 59 and 62. Row i is checked against menu action i, so the rows have to follow
    // the order of the menu.
    const struct {
        const char* name;
        std::vector<int> intervals;
    } modes[] = {
        {"Single note", {0}},
        {"Major", {0, 4, 7, 12}},
        {"Minor", {0, 3, 7, 12}},
        {"Major 7th", {0, 4, 7, 11}},
        {"Minor 7th", {0, 3, 7, 11}},
        {"Minor 7th b5", {0, 3, 6, 11}},
        {"Diminished", {0, 3, 6, 10}},
        {"Dominant 7th", {0, 4, 7, 10}},
        {"Major 9th", {0, 4, 7, 11, 14}},
        {"Minor 9th", {0, 3, 7, 10, 14}},
        {"2nd", {0, 2}},
        {"3rd", {0, 4}},
        {"4th", {0, 5}},
        {"5th", {0, 7}},
        {"6th", {0, 9}},
        {"7th", {0, 11}},
        {"Octave", {0, 12}},
    };
    start();
    ASSERT_EQ(form->PlayModeActions.size(), std::size(modes));
    pressField("DragTweak35"); // ER-1: channel 10
    TDragTweak* pitch = field("DragTweak35");
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        SCOPED_TRACE(modes[i].name);
        QAction* item = form->PlayModeActions[i];
        EXPECT_EQ(item->text(), modes[i].name);
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        // Also drops the note offs of the previous round, so that the loop below sees the notes of
        // this key press alone.
        bus->clearSent();
        QTest::keyPress(pitch, Qt::Key_Q); // C3, note 48 at the starting octave
        std::vector<int> notes;
        for (const Bytes& m : sent()) {
            // Status 0x99 is a note on for channel 10.
            EXPECT_EQ(m[0], 0x99);
            notes.push_back(m[1] - 48);
        }
        EXPECT_EQ(notes, modes[i].intervals);
        // Ends this mode's notes before the next mode is chosen, so no held note carries over.
        QTest::keyRelease(pitch, Qt::Key_Q);
    }
}

TEST_F(FormMenus, KeyboardChoicesShowFollowTheFKeysAndComeBackAtTheNextStart) {
    start();
    EXPECT_EQ(form->KeyboardStateAction->text(), "Octave 3, transpose 0: Z plays C2");
    EXPECT_TRUE(form->PlayModeActions[pmNote]->isChecked());
    form->PlayModeActions[pmMinor]->trigger();
    ASSERT_EQ(form->VelocityActions[1]->text(), "64");
    form->VelocityActions[1]->trigger();
    form->OctaveUpAction->trigger();
    form->OctaveUpAction->trigger();
    form->TransposeUpAction->trigger();
    // Z starts at note 36; two octaves and one semitone more give 61, which is C#4. F3 and two
    // presses of F7 then take off an octave and two semitones, leaving 47, which is B2.
    EXPECT_EQ(form->KeyboardStateAction->text(), "Octave 5, transpose +1: Z plays C#4");
    pressField("DragTweak9");
    QTest::keyClick(field("DragTweak9"), Qt::Key_F3);
    QTest::keyClick(field("DragTweak9"), Qt::Key_F7);
    QTest::keyClick(field("DragTweak9"), Qt::Key_F7);
    EXPECT_EQ(form->KeyboardStateAction->text(), "Octave 4, transpose -1: Z plays B2");
    closeForm();
    // The mode is stored as its number, so reordering the modes would change what a saved setting
    // means.
    EXPECT_EQ(stored("playmode"), "2");
    EXPECT_EQ(stored("octave"), "4");
    EXPECT_EQ(stored("transpose"), "-1");
    EXPECT_EQ(stored("velocity"), "64");

    start();
    EXPECT_EQ(form->engine.Playmode, pmMinor);
    EXPECT_EQ(form->engine.Octave, 4);
    EXPECT_EQ(form->engine.Transpose(), -1);
    EXPECT_EQ(form->engine.Velocity, 64);
    EXPECT_TRUE(form->PlayModeActions[pmMinor]->isChecked());
    EXPECT_TRUE(form->VelocityActions[1]->isChecked());
    EXPECT_EQ(form->KeyboardStateAction->text(), "Octave 4, transpose -1: Z plays B2");

    // Stored values out of range give the starting values.
    closeForm();
    // The seventeen modes are numbered from 0 to 16, so 17 is one past the last. The values are
    // put in while no window is open, for the next start to read.
    store("playmode", "17");
    store("octave", "11");
    store("transpose", "-13");
    store("velocity", "0");
    start();
    EXPECT_EQ(form->engine.Playmode, pmNote);
    EXPECT_EQ(form->engine.Octave, 3);
    EXPECT_EQ(form->engine.Transpose(), 0);
    EXPECT_EQ(form->engine.Velocity, 100);
}

TEST_F(FormMenus, TypingInTheNameBoxPlaysNothingWhileOtherControlsStillPlay) {
    start();
    // Keys go where the platform sends them: to the focus widget, the name box, which hands
    // them to its line edit.
    auto typeIntoFocus = [] {
        QWidget* box = QApplication::focusWidget();
        // The text mixes keys that play notes elsewhere in the window, such as z and q, with the
        // space that works the sustain.
        QTest::keyClicks(box, QStringLiteral("zeb q,./ [2]"));
    };
    QTest::mouseClick(form->ea1synth12->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(form->ea1synth12->lineEdit()->hasFocus());
    typeIntoFocus();
    EXPECT_EQ(form->ea1synth12->currentText(), "zeb q,./ [2]");
    EXPECT_TRUE(bus->sent().empty());
    // F4 types nothing: it still reaches the player.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    // Up from 3, which is why Z plays note 48 further down and not 36.
    EXPECT_EQ(form->engine.Octave, 4);

    // A key on a field plays; released into the name box, it still stops its note.
    pressField("DragTweak35");
    bus->clearSent();
    QTest::keyPress(field("DragTweak35"), Qt::Key_Z);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0][0], 0x99);
    // Moves the focus while Z is still down, so the release goes to a different widget than the
    // press did.
    QTest::mouseClick(form->ea1synth12->lineEdit(), Qt::LeftButton);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Z);
    EXPECT_EQ(sent(), (std::vector<Bytes>{sent()[0], {0x89, 48, 0}}));

    // With no output open, typing raises no error box either.
    form->MidiOutput1->Close();
    typeIntoFocus();
    // A send on a closed output would raise an error, so an empty list also shows that the typed
    // keys did not reach the player.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// An open menu of the menu bar hands the keys it does not use on to the bar, which is in the
// window: they must not play there. A key held from before still stops on its release.
TEST_F(FormMenus, KeysInAnOpenMenuOfTheBarPlayNothingAndAHeldKeyStillStops) {
    start();
    pressField("DragTweak35"); // ER-1 Synth 1: channel 10
    bus->clearSent();
    // Stays down until the menu is open. Its note on is the first message in the comparison below,
    // which reuses it so that the velocity need not be spelled out.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Z);
    ASSERT_EQ(sent().size(), 1u);

    QAction* keyboard = nullptr;
    for (QAction* menu : form->MainMenu->actions())
        if (menu->text() == "&Keyboard")
            keyboard = menu;
    ASSERT_NE(keyboard, nullptr);
    QTest::mouseClick(form->MainMenu, Qt::LeftButton, {},
                      form->MainMenu->actionGeometry(keyboard).center());
    QMenu* menu = keyboard->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 1000));
    // X would start a new note and the second press of Z would repeat the held one, so neither may
    // send anything. The release does get through and gives the note off 0x89 36.
    QTest::keyClick(menu, Qt::Key_X);
    QTest::keyPress(menu, Qt::Key_Z);
    QTest::keyRelease(menu, Qt::Key_Z);
    EXPECT_EQ(sent(), (std::vector<Bytes>{sent()[0], {0x89, 36, 0}}));
    menu->hide();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormMenus, FieldHintsNameGroupLabelRangeAndAddress) {
    start(false);
    // A hint gives the group, the label, the range and the address as MSB:LSB. A numeric field
    // shows its bounds, such as 0 to 63, and a field with named entries lists them instead.
    const struct {
        const char* field;
        const char* hint;
    } cases[] = {
        {"DragTweak35", "ER-1 Synth 1 \u2014 pitch: 0 to 127, NRPN 2:2"},
        {"DragTweak39",
         "ER-1 Synth 1 \u2014 mod type: saw, square, tri, S&H, noise, env, NRPN 2:4"},
        {"DragTweak100", "ER-1 Audio In 1 \u2014 decay: 0 to 63, NRPN 2:88"},
        {"DragTweak23", "EA-1 Part 2 \u2014 distortion: off, on, NRPN 3:38"},
        {"DragTweak17", "EA-1 Part 1 \u2014 Motion Seq Type: off, smooth, trig/hold, NRPN 3:16"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(field(c.field)->toolTip().toStdString(), c.hint);
    // Tag1 is the MSB and Tag the LSB. The loop covers the window's whole field list, since the
    // samples above would miss a wrong address elsewhere.
    for (const TDragTweak* f : form->AllFields)
        EXPECT_TRUE(f->toolTip().endsWith(QStringLiteral("NRPN %1:%2").arg(f->Tag1).arg(f->Tag)))
            << f->objectName().toStdString();
}

TEST_F(FormMenus, HelpShowsTheKeyboardMapAndTheVersionAndLicences) {
    start(false);
    form->KeyboardMapAction->trigger();
    ASSERT_NE(form->KeyboardMapWindow, nullptr);
    EXPECT_TRUE(form->KeyboardMapWindow->isVisible());
    // Looked up by object name, so renaming the label in the window breaks this test.
    const auto* text = form->KeyboardMapWindow->findChild<QLabel*>("KeyboardMapText");
    ASSERT_NE(text, nullptr);
    // The first two strings are the two playing rows of twelve keys each. In the starting octave Z
    // plays note 36 and Q plays 48, an octave higher.
    for (const char* keys : {"Z S X D C V G B H N J M", "Q 2 W 3 E R 5 T 6 Y 7 U", "F7 / F8"})
        EXPECT_TRUE(text->text().contains(QLatin1String(keys))) << keys;
    form->KeyboardMapWindow->hide();

    form->AboutAction->trigger();
    // The box is found as a child of the form by its object name, so it must keep both that name
    // and that parent.
    auto* about = form->findChild<QMessageBox*>("AboutBox");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->text().contains(QStringLiteral("Morvish pad ") + MORVISH_VERSION));
    for (const char* licence :
         {"Qt 6 (LGPL-3.0)", "RtMidi (MIT-style)", "JACK (LGPL-2.1)", "readerwriterqueue (BSD)"})
        EXPECT_TRUE(about->text().contains(QLatin1String(licence))) << licence;
    about->close();
}

} // namespace
