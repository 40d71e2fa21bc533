// Compare A/B and the morph window over the in-memory MIDI system: what is shown, what is sent,
// what the title says and what one undo step takes back.
#include "support/FormFixture.h"
#include "support/Mouse.h"

#include "controls/EditHistory.h"
#include "controls/MorphWindow.h"
#include "core/Morph.h"
#include "core/SetupFile.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QTime>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using WindowSupport::NrpnSent;
using Sends = std::vector<NrpnSent>;

class FormSound : public FormFixture {
protected:
    QUndoStack& stack() const { return form->History().Stack(); }

    // A key with Ctrl on the focused control, as a user presses a shortcut.
    void ctrl(Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key, Qt::ControlModifier);
    }

    // One entry up on the field from the keyboard, which sends it and is one undo step.
    void stepUp(const char* name) {
        TDragTweak* f = field(name);
        f->setFocus();
        QTest::keyClick(f, Qt::Key_Up);
    }

    std::vector<int> positionsIn(const char* groupName) const {
        std::vector<int> out;
        for (const TDragTweak* f : group(groupName)->Fields)
            out.push_back(f->Position());
        return out;
    }
};

// A scripted session: hold, edit B, switch, edit A, save on A, switch, undo and redo the switch,
// save on B, and undo back through the edits. Each switch and each undo or redo of one sends
// exactly the fields that differ, with the values then shown; the shortcuts play no note.
TEST_F(FormSound, HoldEditSwitchUndoAndSaveWhileOnAOrB) {
    start();
    const QString setup = dir.filePath(QStringLiteral("ab.morvish"));
    prompts.chosenFile = setup;
    const auto saved = [&] {
        const Sound values = SetupFile::Read(setup);
        return std::vector<int>(values.begin(), values.end());
    };
    std::vector<int> a, b; // the two sounds, as the steps make them
    const struct {
        const char* what;
        std::function<void()> action;
        const char* heard;
        const char* undoText; // after the step; null: not checked
    } steps[] = {
        {"Hold as A with Ctrl+H on a field",
         [&] {
             field("DragTweak9")->setFocus();
             ctrl(Qt::Key_H);
             a = b = positions();
         },
         "B", nullptr},
        {"an edit of B", [&] { stepUp("DragTweak9"), b = positions(); }, "B (edited)", nullptr},
        {"Switch A/B with Ctrl+B", [&] { ctrl(Qt::Key_B); }, "A", "Undo Switch to A"},
        {"an edit while A is heard edits A", [&] { stepUp("DragTweak23"), a = positions(); }, "A",
         nullptr},
        {"Save while on A",
         [&] {
             form->SaveAction->trigger();
             EXPECT_EQ(saved(), a);
         },
         "A", nullptr},
        {"Switch back", [&] { ctrl(Qt::Key_B); }, "B (edited)", "Undo Switch to B"},
        {"Undo of the switch goes back to A", [&] { form->UndoAction->trigger(); }, "A",
         "Undo Edit distortion (EA-1 Part 2)"},
        {"Redo of it goes to B again", [&] { form->RedoAction->trigger(); }, "B (edited)",
         "Undo Switch to B"},
        {"Save while on B",
         [&] {
             form->SaveAction->trigger();
             EXPECT_EQ(saved(), b);
         },
         "B (edited)", nullptr},
        {"Undo the switch", [&] { form->UndoAction->trigger(); }, "A", nullptr},
        {"Undo A's edit", [&] { form->UndoAction->trigger(), a = positions(); }, "A", nullptr},
        {"Undo the first switch", [&] { form->UndoAction->trigger(); }, "B (edited)", nullptr},
        {"Undo B's edit: B is A's copy again",
         [&] {
             form->UndoAction->trigger();
             b = positions();
             EXPECT_EQ(b, a);
         },
         "B", nullptr},
    };
    EXPECT_FALSE(form->SwitchABAction->isEnabled()); // nothing held yet
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const std::vector<int> before = positions();
        bus->clearSent();
        s.action();
        const std::vector<int> after = positions();
        // Only whole NRPN sequences (no note) and only the fields that changed.
        EXPECT_EQ(sentSequences(), sendsBetween(before, after));
        const QString title = form->SetupPath().isEmpty()
                                  ? QStringLiteral("Hearing %1 \u2014 Morvish pad").arg(s.heard)
                                  : QStringLiteral("ab.morvish[*] \u2014 hearing %1 \u2014 "
                                                   "Morvish pad")
                                        .arg(s.heard);
        EXPECT_EQ(form->windowTitle(), title);
        if (s.undoText) {
            EXPECT_EQ(form->UndoAction->text().toStdString(), s.undoText);
        }
        const bool onA = form->Compare().Current() == CompareAB::Heard::A;
        EXPECT_EQ(after, onA ? a : b);
    }
    EXPECT_TRUE(form->SwitchABAction->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormSound, EditMenuHoldsTheCompareItemsWithShortcutsThatPlayNoNote) {
    start();
    QStringList items;
    for (QAction* menu : form->MainMenu->actions())
        if (menu->text() == "&Edit")
            for (QAction* action : menu->menu()->actions())
                items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items.mid(0, 6).join('|'), "Undo|Redo|-|Hold as A|Switch A/B|-");
    EXPECT_EQ(form->HoldAAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    EXPECT_EQ(form->SwitchABAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    // The player plays nothing for Ctrl with a key, so neither shortcut can sound a note, also
    // when a control that takes no shortcut has the focus.
    form->channel->setFocus();
    ctrl(Qt::Key_H);
    ctrl(Qt::Key_B);
    ctrl(Qt::Key_B);
    EXPECT_TRUE(bus->sent().empty());
    EXPECT_EQ(form->Compare().Current(), CompareAB::Heard::B);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Hearing B \u2014 Morvish pad"));
}

// A switch that cannot send still shows the whole other sound, with one error box.
TEST_F(FormSound, ASwitchWithAFailingOutputShowsTheOtherSoundAndOneError) {
    start();
    form->HoldAAction->trigger();
    const std::vector<int> a = positions();
    stepUp("DragTweak9");
    stepUp("DragTweak35");
    bus->failSendsWith = "boom";
    form->SwitchABAction->trigger();
    EXPECT_EQ(positions(), a);
    EXPECT_EQ(errors, QStringList{"boom."});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Hearing A \u2014 Morvish pad"));
}

class FormMorph : public FormSound {
protected:
    // ER-1 synth voices: "snare" takes every field to another entry; "lead" is an EA-1 part.
    static constexpr const char* Library = "[patch]\r\nsnare=7F000001050000000200\r\n"
                                           "lead=0000000000000000000000000000000000\r\n";
    const std::vector<int> snare{127, 0, 0, 1, 5, 0, 0, 0, 2, 0};

    void SetUp() override {
        FormSound::SetUp();
        writeLibrary(Library);
        start();
        form->currentGroup = group("er1synth1");
        form->MorphAction->trigger();
        morph = form->Morpher;
        ASSERT_NE(morph, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(morph));
        ASSERT_EQ(morph->Target(), synth1); // the current group
    }

    // Picks an entry as a user does from the keyboard.
    void pick(QComboBox* box, int index) { choose(box, index); }

    void morphToSnare() {
        pick(morph->kindBox[1], MorphWindow::KindPatch);
        pick(morph->patchBox[1], form->Patches().rowOf("snare"));
        ASSERT_TRUE(morph->slider->isEnabled());
        ASSERT_EQ(morph->statusLine->text(),
                  "Morphs ER-1 Synth 1 from the sound now to \"snare\".");
    }

    // A drag of the handle from where it stands through each of `percents`.
    void drag(const std::vector<int>& percents) { Mouse::DragSlider(morph->slider, percents); }

    MorphWindow* morph = nullptr;
    static constexpr int synth1 = 2; // ER-1 Synth 1 in the window's order
};

// A drag from the sound now to a patch: every position sends only the fields whose entry
// changed; the drag is one undo step; the last position is the patch.
TEST_F(FormMorph, ADragIsOneStepThatSendsOnlyChangedFieldsAndEndsAtTheSource) {
    morphToSnare();
    const std::vector<int> now = positionsIn("er1synth1");
    const std::vector<int> all = positions();
    const int steps = stack().count();
    bus->clearSent();
    drag({10, 25, 49, 50, 75, 100});
    EXPECT_EQ(morph->slider->value(), 100);
    EXPECT_EQ(positionsIn("er1synth1"), snare);
    EXPECT_EQ(stack().count(), steps + 1);
    EXPECT_EQ(form->UndoAction->text(), "Undo Morph ER-1 Synth 1");

    // No sequence repeats the value its field sent last, and each field's last is its end.
    std::map<int, int> last; // LSB: value
    const auto& fields = group("er1synth1")->Fields;
    for (const NrpnSent& s : sentSequences()) {
        EXPECT_EQ(s.status, 0xB9);
        const auto known = last.find(s.lsb);
        if (known != last.end()) {
            EXPECT_NE(known->second, s.value) << "LSB " << s.lsb << " sent twice unchanged";
        }
        last[s.lsb] = s.value;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (now[i] != snare[i]) {
            EXPECT_EQ(last[fields[i]->Tag],
                      fields[i]->Items().size() == 2 ? snare[i] * 127 : snare[i])
                << fields[i]->Caption().toStdString();
        }
    }
    const std::vector<int> end = positions();

    bus->clearSent();
    form->UndoAction->trigger();
    EXPECT_EQ(positions(), all);
    // Undo sends the step's fields in the order the drag first moved them.
    const auto byLsb = [](Sends sends) {
        std::sort(sends.begin(), sends.end(),
                  [](const NrpnSent& x, const NrpnSent& y) { return x.lsb < y.lsb; });
        return sends;
    };
    EXPECT_EQ(byLsb(sentSequences()), byLsb(sendsBetween(end, all)));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// Arrows step 1 %, Page Up 10 %; each press is a step of its own. The slider says what it is and
// where it stands to a screen reader.
TEST_F(FormMorph, KeysStepTheSliderAndEachPressIsOneStep) {
    morphToSnare();
    const std::vector<int> now = positionsIn("er1synth1");
    const int steps = stack().count();
    morph->slider->setFocus();
    QTest::keyClick(morph->slider, Qt::Key_Right);
    EXPECT_EQ(morph->slider->value(), 1);
    QTest::keyClick(morph->slider, Qt::Key_PageUp);
    EXPECT_EQ(morph->slider->value(), 11);
    EXPECT_EQ(morph->positionLabel->text(), "11 %");
    EXPECT_EQ(stack().count(), steps + 2);
    const auto fields = form->Model().fieldsOf(synth1);
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(positionsIn("er1synth1")[i],
                  Morph::Between(now[i], snare[i], 11,
                                 Morph::HoldsWords(form->Model().def(fields[i]).values)))
            << i;
    QTest::keyClick(morph->slider, Qt::Key_PageDown);
    EXPECT_EQ(morph->slider->value(), 1);

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(morph->slider);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), "Morph position");
    ASSERT_NE(reader->valueInterface(), nullptr);
    EXPECT_EQ(reader->valueInterface()->currentValue().toInt(), 1);
    EXPECT_EQ(reader->valueInterface()->maximumValue().toInt(), 100);
}

// A patch of another kind, a patch for all groups and an A that was never held cannot be
// morphed: the status line says why, the slider is disabled, and nothing is sent. The arrow keys
// go on through the lists meanwhile, and a fitting choice makes the slider work again.
TEST_F(FormMorph, SourcesThatCannotServeTheTargetAreRefusedWithAMessage) {
    morphToSnare();
    const struct {
        QComboBox* box;
        int index;
        const char* status;
    } cases[] = {
        {morph->patchBox[1], form->Patches().rowOf("lead"),
         "\"lead\" is a patch of one EA-1 part: it does not fit ER-1 Synth 1, which is an ER-1 "
         "synth voice."},
        {morph->patchBox[1], form->Patches().rowOf("snare"),
         "Morphs ER-1 Synth 1 from the sound now to \"snare\"."},
        {morph->targetBox, 0,
         "\"snare\" is a patch of one ER-1 synth voice: choose a group of that kind to morph "
         "with it, not all groups."},
        {morph->targetBox, 1 + synth1 + 1, "Morphs ER-1 Synth 2 from the sound now to \"snare\"."},
        {morph->kindBox[0], MorphWindow::KindHeldA,
         "Nothing is held as A: choose Edit \u25B8 Hold as A first."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        pick(c.box, c.index);
        EXPECT_EQ(morph->statusLine->text().toStdString(), c.status);
        EXPECT_EQ(morph->slider->isEnabled(), QString::fromLatin1(c.status).startsWith("Morphs"));
        EXPECT_EQ(morph->slider->accessibleDescription(), morph->statusLine->text());
    }
    QTest::keyClick(morph->slider, Qt::Key_PageUp);
    EXPECT_TRUE(bus->sent().empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// A drag whose sends fail shows one error box, not one for each position.
TEST_F(FormMorph, ADragWithAFailingOutputShowsOneError) {
    morphToSnare();
    bus->failSendsWith = "boom";
    drag({20, 40, 60, 80, 100});
    EXPECT_EQ(errors, QStringList{"boom."});
    bus->failSendsWith.clear();
    drag({50});
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(bus->sent().empty());
}

// All groups from the held A to a setup file: the ends are the two sounds exactly.
TEST_F(FormMorph, AllGroupsFromTheHeldAToASetupFile) {
    form->HoldAAction->trigger();
    const std::vector<int> a = positions();
    Sound other{};
    for (int f = 0; f < ParameterModel::Count; ++f)
        other[std::size_t(f)] = form->Model().itemCount(f) - 1;
    const QString setup = dir.filePath(QStringLiteral("loud.morvish"));
    SetupFile::Save(setup, other);
    prompts.chosenFile = setup;
    pick(morph->targetBox, 0);
    pick(morph->kindBox[0], MorphWindow::KindHeldA);
    // Stepping onto the kind opens no chooser; its button does.
    pick(morph->kindBox[1], MorphWindow::KindSetup);
    EXPECT_TRUE(prompts.fileChoices.empty());
    EXPECT_EQ(morph->statusLine->text(),
              "Choose the setup file to morph to with the File... button.");
    EXPECT_FALSE(morph->slider->isEnabled());
    ASSERT_TRUE(morph->fileButton[1]->isEnabled());
    EXPECT_FALSE(morph->fileButton[0]->isEnabled());
    QTest::keyClick(morph->fileButton[1], Qt::Key_Space);
    EXPECT_EQ(prompts.fileChoices.size(), 1u);
    EXPECT_EQ(morph->detail[1]->text(), "loud.morvish");
    EXPECT_EQ(morph->statusLine->text(), "Morphs all groups from A to loud.morvish.");
    bus->clearSent();
    drag({100});
    EXPECT_EQ(positions(), std::vector<int>(other.begin(), other.end()));
    EXPECT_EQ(form->UndoAction->text(), "Undo Morph all groups");
    EXPECT_EQ(sentSequences(), sendsBetween(a, positions()));
    drag({0});
    EXPECT_EQ(positions(), a);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// The sound the window holds with ER-1 Synth 1 at `percent` between `now` and "snare".
std::vector<int> snareAt(const FormFixture& fixture, std::vector<int> all,
                         const std::vector<int>& snare, int percent) {
    const auto fields = fixture.form->Model().fieldsOf(2);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto f = std::size_t(fields[i]);
        all[f] = Morph::Between(all[f], snare[i], percent,
                                Morph::HoldsWords(fixture.form->Model().def(fields[i]).values));
    }
    return all;
}

class FormMorphUndo : public FormMorph {
protected:
    void SetUp() override {
        FormMorph::SetUp();
        morph->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == morph; }));
        morphToSnare();
        morph->slider->setFocus();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(morph->slider, k, modifiers);
    }
};

// Morph to 51 %, then to 100 %: Ctrl+Z in the morph window brings back the 51 % sound and the
// slider with it, so the next Left sends the 50 % sound; redo and undo go on the same way, back
// to the sound before the morph at 0 %.
TEST_F(FormMorphUndo, UndoAndRedoInTheWindowPutTheSliderWhereTheSoundStands) {
    const std::vector<int> now = positions();
    const auto at = [&](int percent) { return snareAt(*this, now, snare, percent); };
    drag({51});
    drag({100});
    ASSERT_EQ(positions(), at(100));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int slider;
        int from; // the sound before the key, as a position
    } steps[] = {
        {Qt::Key_Z, Qt::ControlModifier, 51, 100},
        {Qt::Key_Left, {}, 50, 51},
        {Qt::Key_Z, Qt::ControlModifier, 51, 50},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 50, 51},
        {Qt::Key_Y, Qt::ControlModifier, 50, 50}, // nothing left to redo
        {Qt::Key_Z, Qt::ControlModifier, 51, 50},
        {Qt::Key_Z, Qt::ControlModifier, 0, 51},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.slider);
        bus->clearSent();
        key(step.key, step.modifiers);
        EXPECT_EQ(morph->slider->value(), step.slider);
        EXPECT_EQ(morph->positionLabel->text(), QString("%1 %").arg(step.slider));
        EXPECT_EQ(positions(), at(step.slider));
        // Exactly the fields that differ, with their values: no half-morph in one step.
        auto sent = sentSequences();
        auto expected = sendsBetween(at(step.from), at(step.slider));
        const auto byLsb = [](const NrpnSent& x, const NrpnSent& y) { return x.lsb < y.lsb; };
        std::sort(sent.begin(), sent.end(), byLsb);
        std::sort(expected.begin(), expected.end(), byLsb);
        EXPECT_EQ(sent, expected);
    }
    EXPECT_EQ(morph->statusLine->text(), "Morphs ER-1 Synth 1 from the sound now to \"snare\".");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// A sound changed another way than by the morph is on no position of the slider: the next key
// reads the ends again (the sound now is the edited one), says so, and moves from there.
TEST_F(FormMorphUndo, ASoundChangedAnotherWayHasTheEndsReadAgain) {
    drag({50});
    stepUp("DragTweak35"); // a field of ER-1 Synth 1, by hand
    const std::vector<int> edited = positions();
    morph->slider->setFocus();
    bus->clearSent();
    key(Qt::Key_Right);
    EXPECT_EQ(morph->slider->value(), 1);
    EXPECT_EQ(morph->statusLine->text(),
              "The sound was changed another way since the slider stood at 50 %, so its ends "
              "were read again. Morphs ER-1 Synth 1 from the sound now to \"snare\".");
    EXPECT_EQ(positions(), snareAt(*this, edited, snare, 1));
    EXPECT_EQ(sentSequences(), sendsBetween(edited, positions()));
    // The undo of that step finds the edited sound at 0 %.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(positions(), edited);
    EXPECT_EQ(morph->slider->value(), 0);
}

// An undo whose sound is on no position (the instrument moved a field the step left alone) has
// the ends read again, and the window says so.
TEST_F(FormMorphUndo, AnUndoToASoundOffTheSliderReadsTheEndsAgain) {
    drag({30}); // the words, "wave" among them, switch only at 50 %
    const unsigned char tri = 127;
    for (const std::vector<unsigned char>& m :
         {std::vector<unsigned char>{0xB9, 99, 2}, std::vector<unsigned char>{0xB9, 98, 3},
          std::vector<unsigned char>{0xB9, 6, tri}})
        ASSERT_TRUE(bus->deliver(0, m));
    ASSERT_TRUE(QTest::qWaitFor([this] { return field("DragTweak38")->Caption() == "tri"; }));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field("DragTweak38")->Caption(), "tri");
    EXPECT_EQ(morph->slider->value(), 0);
    EXPECT_EQ(morph->statusLine->text().toStdString(),
              "The sound was changed another way since the slider stood at 30 %, so its ends "
              "were read again. Morphs ER-1 Synth 1 from the sound now to \"snare\".");
    const std::vector<int> now = positions();
    bus->clearSent();
    key(Qt::Key_Right);
    EXPECT_EQ(positions(), snareAt(*this, now, snare, 1));
    EXPECT_EQ(sentSequences(), sendsBetween(now, positions()));
}

// Morph to the held A: A is read at each step, so an edit made while hearing A is in the morph,
// and the time line says when A last changed.
TEST_F(FormMorph, TheHeldAIsReadAtEachStepWithItsEdits) {
    form->HoldAAction->trigger();
    const QTime held = form->Compare().AChanged();
    pick(morph->kindBox[1], MorphWindow::KindHeldA);
    EXPECT_EQ(morph->detail[1]->text(), "last changed at " + held.toString("HH:mm:ss"));
    const std::vector<int> b = positions();
    form->SwitchABAction->trigger(); // hear A
    QTest::qWait(5);
    stepUp("DragTweak35");
    const std::vector<int> a = positions();
    ASSERT_NE(a, b);
    form->SwitchABAction->trigger(); // hear B
    ASSERT_EQ(positions(), b);
    EXPECT_GT(form->Compare().AChanged(), held);
    EXPECT_EQ(morph->detail[1]->text(),
              "last changed at " + form->Compare().AChanged().toString("HH:mm:ss"));
    morph->slider->setFocus();
    bus->clearSent();
    QTest::keyClick(morph->slider, Qt::Key_End);
    EXPECT_EQ(morph->slider->value(), 100);
    EXPECT_EQ(positions(), a);
    EXPECT_EQ(sentSequences(), sendsBetween(b, a));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

} // namespace
