#include "support/FormFixture.h"
#include "support/RecordingLibraryQuestions.h"

#include "controls/EditHistory.h"
#include "controls/ExploreWindow.h"
#include "core/Nrpn.h"
#include "core/PatchString.h"
#include "core/StoredSettings.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QUndoStack>

namespace {

class SoundDesignTest : public FormFixture {
protected:
    QUndoStack& stack() const { return form->History().Stack(); }

    int groupIndex(const char* name) const {
        return static_cast<int>(std::find(form->Groups.begin(), form->Groups.end(), group(name)) -
                                form->Groups.begin());
    }
    // The sound the window shows; an explore variant differs from it only in its group.
    Sound valuesOf(const char*) const { return Sound::Of(form->Model()); }

    // The sequences that take the group from `from` to `to`: one per field that differs, in
    // child order, on the group's channel.
    std::vector<WindowSupport::NrpnSent> sequencesBetween(const char* name, const Sound& from,
                                                          const Sound& to, int channel) const {
        const ParameterModel& model = form->Model();
        const int g = groupIndex(name);
        std::vector<WindowSupport::NrpnSent> out;
        for (const int field : model.fieldsOf(g))
            if (from[field] != to[field])
                out.push_back({0xB0 + channel, model.groupDef(g).msb, model.def(field).lsb,
                               Nrpn::WireValue(to[field], model.itemCount(field))});
        return out;
    }

    ExploreWindow& explore(const char* name) {
        form->UseLibraryQuestions(&libraryQuestions);
        chooseFromGroupMenu(name, form->Explore1);
        EXPECT_TRUE(QTest::qWaitFor([this] { return form->Explorer != nullptr; }, 1000));
        ExploreWindow& w = *form->Explorer;
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&w] { return QApplication::activeWindow() == &w; }));
        return w;
    }

    // Moves to a variant with the arrow keys, as a user does in the list.
    void moveTo(ExploreWindow& w, int row) {
        w.variants->setFocus();
        if (w.variants->currentRow() < 0)
            QTest::keyClick(w.variants, Qt::Key_Home);
        while (w.variants->currentRow() != row)
            QTest::keyClick(w.variants, w.variants->currentRow() < row ? Qt::Key_Down : Qt::Key_Up);
    }

    RecordingLibraryQuestions libraryQuestions;
};

TEST_F(SoundDesignTest, MutateIsOneStepSentInChildOrderAndItsAmountIsKept) {
    start();
    QMenu* menu = form->PopupMenu1;
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 7);
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items.mid(4),
              (QList<QAction*>{form->MutateAgain1, form->MutateBy1->menuAction(), form->Explore1}));

    const Sound before = valuesOf("er1synth3");
    chooseFromGroupMenu("er1synth3", form->MutateActions[2], form->MutateBy1); // Much
    EXPECT_EQ(form->MutateAgain1->text(), "Mutate ER-1 Synth 3 (Much)");
    EXPECT_EQ(form->MutateBy1->title(), "Mutate ER-1 Synth 3 by");
    EXPECT_EQ(form->Explore1->text(), "Explore ER-1 Synth 3…");
    const Sound after = valuesOf("er1synth3");
    EXPECT_EQ(sentSequences(), sequencesBetween("er1synth3", before, after, 9));
    EXPECT_EQ(sentSequences().size(), 9u); // all but level, each at least one entry
    EXPECT_EQ(stack().count(), 1);
    EXPECT_EQ(stack().undoText(), "Mutate ER-1 Synth 3");
    EXPECT_EQ(stored(StoredSettings::KeyMutateAmount), "Much");

    // The item at the top repeats the amount; undo puts back the sound before.
    bus->clearSent();
    chooseFromGroupMenu("er1synth3", form->MutateAgain1);
    const Sound again = valuesOf("er1synth3");
    EXPECT_EQ(sentSequences(), sequencesBetween("er1synth3", after, again, 9));
    EXPECT_EQ(stack().count(), 2);
    form->UndoAction->trigger();
    form->UndoAction->trigger();
    EXPECT_EQ(valuesOf("er1synth3"), before);

    // MIDI ▸ Mutate all groups: one step over every group; the kept fields are not sent.
    bus->clearSent();
    form->MutateAllActions[0]->trigger(); // Slight
    EXPECT_EQ(stack().count(), 1);
    EXPECT_EQ(stack().undoText(), "Mutate all groups");
    for (const auto& s : sentSequences()) {
        const int f = form->Model().tweakByNrpn(s.msb, s.lsb);
        EXPECT_FALSE(form->Model().def(f).keptByRandom) << f;
    }
    EXPECT_EQ(stored(StoredSettings::KeyMutateAmount), "Slight");

    // The next start offers the amount kept.
    closeForm();
    start();
    EXPECT_TRUE(form->MutateActions[0]->isChecked());
    EXPECT_TRUE(form->MutateAllActions[0]->isChecked());
}

// Moving through the variants shows and sends each (only what changes) with no undo step; a
// test note plays when asked; Close puts back and sends the sound from before, again no step.
TEST_F(SoundDesignTest, PreviewsSendWhatChangesAndCloseRestoresWithNoStep) {
    start();
    form->erchannel->setCurrentIndex(4);
    const Sound before = valuesOf("er1synth1");
    ExploreWindow& w = explore("er1synth1");
    EXPECT_EQ(w.windowTitle(), "Explore ER-1 Synth 1");
    ASSERT_EQ(w.variants->count(), 8);
    EXPECT_EQ(w.variants->accessibleName(), "Variants");
    EXPECT_FALSE(w.nextButton->isEnabled());
    EXPECT_FALSE(w.backButton->isEnabled());

    // A round starts on its first variant, which is heard at once.
    EXPECT_EQ(w.Selected(), 0);
    EXPECT_TRUE(w.keepButton->isEnabled());
    EXPECT_EQ(sentSequences(), sequencesBetween("er1synth1", before, w.Rounds().variant(0), 4));
    bus->clearSent();
    moveTo(w, 2); // through variant 1 to variant 2
    EXPECT_EQ(
        sentSequences().size(),
        sequencesBetween("er1synth1", w.Rounds().variant(0), w.Rounds().variant(1), 4).size() +
            sequencesBetween("er1synth1", w.Rounds().variant(1), w.Rounds().variant(2), 4).size());
    EXPECT_EQ(valuesOf("er1synth1"), w.Rounds().variant(2));
    EXPECT_TRUE(w.changesLabel->text().startsWith("Variant 3: "));
    EXPECT_EQ(stack().count(), 0);

    // The test note: the note Z plays, on the group's channel, ended after a moment.
    QTest::mouseClick(w.playBox, Qt::LeftButton);
    ASSERT_TRUE(w.playBox->isChecked());
    bus->clearSent();
    moveTo(w, 3);
    const int note = form->engine.Octave * 12 + form->engine.Transpose();
    ASSERT_FALSE(sent().empty());
    EXPECT_EQ(sent().back(), (Bytes{0x94, static_cast<unsigned char>(note),
                                    static_cast<unsigned char>(form->engine.Velocity)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent().back()[0] == 0x84; }, 2000));
    EXPECT_EQ(sent().back(), (Bytes{0x84, static_cast<unsigned char>(note), 0}));

    bus->clearSent();
    const Sound shown = valuesOf("er1synth1");
    QTest::mouseClick(w.closeButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->Explorer == nullptr; }, 1000));
    EXPECT_EQ(valuesOf("er1synth1"), before);
    EXPECT_EQ(sentSequences(), sequencesBetween("er1synth1", shown, before, 4));
    EXPECT_EQ(stack().count(), 0);
}

// Ctrl+Z in the Explore window undoes the step before it as the main window would, from the
// sound from before (the variant heard gives way to it first); Ctrl+Shift+Z redoes it; Keep is
// then one step from the sound the history left.
TEST_F(SoundDesignTest, UndoAndRedoInExploreGoFromTheSoundFromBefore) {
    start();
    const Sound original = valuesOf("er1synth1");
    TDragTweak* pitch = field("DragTweak35"); // of ER-1 Synth 1
    pitch->setFocus();
    QTest::keyClick(pitch, Qt::Key_Up); // a step before Explore
    const Sound edited = valuesOf("er1synth1");
    ASSERT_NE(edited, original);
    ExploreWindow& w = explore("er1synth1");
    const Sound variant = w.Rounds().variant(0);
    ASSERT_EQ(valuesOf("er1synth1"), variant);

    bus->clearSent();
    w.variants->setFocus();
    QTest::keyClick(w.variants, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(valuesOf("er1synth1"), original);
    auto expected = sequencesBetween("er1synth1", variant, edited, 9);
    for (const auto& s : sequencesBetween("er1synth1", edited, original, 9))
        expected.push_back(s);
    EXPECT_EQ(sentSequences(), expected);
    EXPECT_EQ(w.Selected(), -1);
    EXPECT_FALSE(w.keepButton->isEnabled());
    EXPECT_EQ(w.statusLine->text(),
              "Undid Edit pitch (ER-1 Synth 1). Move to a variant to hear it.");

    bus->clearSent();
    QTest::keyClick(w.variants, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(valuesOf("er1synth1"), edited);
    EXPECT_EQ(sentSequences(), sequencesBetween("er1synth1", original, edited, 9));
    QTest::keyClick(w.variants, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w.statusLine->text(), "Nothing to redo.");

    moveTo(w, 1);
    QTest::mouseClick(w.keepButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->Explorer == nullptr; }, 1000));
    EXPECT_EQ(form->UndoAction->text(), "Undo Explore ER-1 Synth 1");
    form->UndoAction->trigger();
    EXPECT_EQ(valuesOf("er1synth1"), edited);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// Marks with Space, Next and Back between rounds, Keep as one step from the sound before, and
// Escape without Keep restoring.
TEST_F(SoundDesignTest, RoundsByKeyboardAndKeepIsOneUndoStep) {
    start();
    const Sound before = valuesOf("ea1part1");
    ExploreWindow& w = explore("ea1part1");
    moveTo(w, 1);
    QTest::keyClick(w.variants, Qt::Key_Space);
    moveTo(w, 4);
    QTest::keyClick(w.variants, Qt::Key_Space);
    EXPECT_TRUE(w.Rounds().marked(1));
    EXPECT_TRUE(w.Rounds().marked(4));
    EXPECT_EQ(w.variants->item(4)->checkState(), Qt::Checked);
    // A screen reader hears each variant's name, whether it is ticked and what it changes.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.variants);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), "Variants");
    ASSERT_EQ(list->childCount(), 8);
    QAccessibleInterface* fifth = list->child(4);
    EXPECT_EQ(fifth->text(QAccessible::Name), "Variant 5");
    EXPECT_TRUE(fifth->state().checked);
    EXPECT_FALSE(list->child(3)->state().checked);
    EXPECT_EQ(fifth->text(QAccessible::Description), w.Rounds().changes(4));
    ASSERT_TRUE(w.nextButton->isEnabled());
    const Sound firstRoundFifth = w.Rounds().variant(4);

    QTest::mouseClick(w.nextButton, Qt::LeftButton);
    EXPECT_EQ(w.Rounds().roundNumber(), 2);
    EXPECT_TRUE(w.roundLabel->text().startsWith("Round 2"));
    EXPECT_EQ(w.variants->item(4)->checkState(), Qt::Unchecked);
    ASSERT_TRUE(w.backButton->isEnabled());
    QTest::mouseClick(w.backButton, Qt::LeftButton);
    EXPECT_EQ(w.Rounds().roundNumber(), 1);
    EXPECT_EQ(w.Rounds().variant(4), firstRoundFifth);
    EXPECT_EQ(w.variants->item(4)->checkState(), Qt::Checked);
    QTest::mouseClick(w.nextButton, Qt::LeftButton);

    moveTo(w, 6);
    const Sound kept = w.Rounds().variant(6);
    moveTo(w, 5); // shown last; Keep takes the list's current variant
    moveTo(w, 6);
    bus->clearSent();
    ASSERT_TRUE(w.keepButton->isEnabled());
    QTest::mouseClick(w.keepButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->Explorer == nullptr; }, 1000));
    EXPECT_EQ(valuesOf("ea1part1"), kept);
    EXPECT_TRUE(sent().empty()); // the instrument holds it already
    ASSERT_EQ(stack().count(), 1);
    EXPECT_EQ(stack().undoText(), "Explore EA-1 Part 1");
    form->UndoAction->trigger();
    EXPECT_EQ(valuesOf("ea1part1"), before);
    EXPECT_EQ(sentSequences(), sequencesBetween("ea1part1", kept, before, 0));

    // Escape is Close: the sound from before comes back.
    form->RedoAction->trigger();
    ExploreWindow& again = explore("ea1part1");
    moveTo(again, 3);
    QTest::keyClick(again.variants, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->Explorer == nullptr; }, 1000));
    EXPECT_EQ(valuesOf("ea1part1"), kept);
    EXPECT_EQ(stack().count(), 1);
}

// Every variant of the round goes into the library under the name given and a number; names
// the library holds are asked about as an import's are.
TEST_F(SoundDesignTest, StoreRoundPutsEveryVariantInTheLibrary) {
    writeLibrary("[patch]\r\nPad 3=0102\r\n");
    start();
    ExploreWindow& w = explore("er1oh");
    QTest::mouseClick(w.storeButton, Qt::LeftButton);
    EXPECT_EQ(w.statusLine->text(), "Type a name to store the round under");

    libraryQuestions.answer = {PatchLibrary::Clash::Replace, false, false};
    QTest::keyClicks(w.nameBox, "Pad");
    QTest::keyClick(w.nameBox, Qt::Key_Return);
    EXPECT_EQ(libraryQuestions.clashes, QStringList{"Pad 3"});
    const auto patches = PatchLibrary::Read(libraryBytes());
    ASSERT_EQ(patches.size(), 8u); // "Pad 3" replaced in its place, the others added
    for (const auto& p : patches) {
        const int i = p.name.mid(4).toInt() - 1;
        EXPECT_EQ(p.value, BuildPatchString(w.Rounds().variant(i).group(groupIndex("er1oh"))))
            << p.name.toStdString();
    }
    EXPECT_EQ(w.statusLine->text(), "Stored round 1 as \"Pad 1\" to \"Pad 8\": 7 new, 1 "
                                    "replaced, 0 kept beside the old, 0 skipped.");
    EXPECT_TRUE(names().contains("Pad 8"));
    EXPECT_EQ(stack().count(), 0);

    // Kept beside the old ones, the variants are stored under free names, and the status line
    // names those.
    libraryQuestions.answer = {PatchLibrary::Clash::KeepBoth, true, false};
    QTest::mouseClick(w.storeButton, Qt::LeftButton);
    EXPECT_EQ(w.statusLine->text(), "Stored round 1 as \"Pad 9\" to \"Pad 16\": 0 new, 0 "
                                    "replaced, 8 kept beside the old, 0 skipped.");
    EXPECT_TRUE(names().contains("Pad 16"));

    // A name the library cannot hold is refused with the library's message, nothing written;
    // the status line says the round was not stored.
    const QByteArray held = libraryBytes();
    w.nameBox->setText(QStringLiteral("bad=name"));
    QTest::mouseClick(w.storeButton, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(libraryBytes(), held);
    EXPECT_EQ(w.statusLine->text(), QStringLiteral("Round 1 was not stored: %1").arg(errors[0]));
    w.reject();
}

// With every send failing, each action says so once, and Close still puts back the sound from
// before in the fields.
TEST_F(SoundDesignTest, FailedSendsAreReportedAndCloseStillRestores) {
    start();
    const Sound before = valuesOf("er1clap");
    bus->failSendsWith = "driver error";
    ExploreWindow& w = explore("er1clap");
    EXPECT_EQ(errors.size(), 1); // the first variant, shown as the window opens
    EXPECT_EQ(valuesOf("er1clap"), w.Rounds().variant(0));
    moveTo(w, 1);
    EXPECT_EQ(errors.size(), 2);
    QTest::mouseClick(w.closeButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->Explorer == nullptr; }, 1000));
    EXPECT_EQ(errors.size(), 3);
    EXPECT_EQ(valuesOf("er1clap"), before);
    EXPECT_EQ(stack().count(), 0);
}

} // namespace
