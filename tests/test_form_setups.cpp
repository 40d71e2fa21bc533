#include "support/FormFixture.h"
#include "support/WriteProtection.h"

#include "controls/EditHistory.h"
#include "core/ParameterMap.h"
#include "core/SetupFile.h"
#include "core/StoredSettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

namespace {

using WindowSupport::NrpnSent;
using Sends = std::vector<NrpnSent>;
using Answer = Prompts::SaveAnswer;

class FormSetups : public FormFixture {
protected:
    // Paths lie inside the fixture's own directory, so file names may repeat between tests.
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Every field at its last entry, or at its first.
    static Sound extremes(bool last) {
        const ParameterModel model;
        Sound values{};
        for (int f = 0; f < ParameterModel::Count; ++f)
            values[std::size_t(f)] = last ? model.itemCount(f) - 1 : 0;
        return values;
    }

    Sound shown() const {
        Sound values{};
        for (int f = 0; f < ParameterModel::Count; ++f)
            values[std::size_t(f)] = form->AllFields[std::size_t(f)]->Position();
        return values;
    }

    QStringList captions() const {
        QStringList texts;
        for (const TDragTweak* f : form->AllFields)
            texts.append(f->Caption());
        return texts;
    }

    // What Send all groups sends for the values the window holds now.
    Sends sendAllNow() {
        // Cleared before the trigger so that the result holds this command's sequences alone, and
        // again afterwards so that later checks do not count them. A caller that still needs
        // earlier sends must copy them first.
        bus->clearSent();
        form->SendAllAction->trigger();
        Sends all = sentSequences();
        bus->clearSent();
        return all;
    }

    void open(const QString& file) {
        // The scripted chooser hands out this file when the action asks, so it has to be set
        // before the trigger.
        prompts.chosenFile = file;
        form->OpenAction->trigger();
    }

    // A user edit of the cutoff of EA-1 Part 1, one keypad step up.
    void edit() {
        TDragTweak* f = field("DragTweak9");
        QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
        QTest::keyClick(f, Qt::Key_Plus, Qt::KeypadModifier);
    }

    QUndoStack& stack() const { return form->History().Stack(); }
    // The items the Open Recent menu shows.
    QList<QAction*> recentItems() const {
        QList<QAction*> shownItems;
        // The menu may hold hidden actions as well; indexes into the result count visible items
        // only.
        for (QAction* a : form->RecentMenu->actions())
            if (a->isVisible())
                shownItems.append(a);
        return shownItems;
    }
    QString title() const { return form->windowTitle(); }
    static QByteArray bytesOf(const QString& file) {
        QFile f(file);
        // A file that cannot be opened gives the same empty array as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeBytes(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        // A failed ASSERT leaves this helper but not the calling test, which then runs on with the
        // failure recorded. ASSERT also requires the helper to return void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};

TEST_F(FormSetups, FileMenuComesFirstWithItsItemsAndShortcuts) {
    start(false);
    // The first entry of the menu bar is taken whatever it is called, which ties the check to the
    // position as well as to the title.
    QMenu* file = form->MainMenu->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), "&File");
    QStringList items;
    for (QAction* a : file->actions())
        items.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"New", "Open...", "Open Recent", "-", "Save", "Save As...", "-",
                                  "Quit"}));
    EXPECT_EQ(form->NewAction->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(form->OpenAction->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(form->SaveAction->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(form->SaveAsAction->shortcut(), QKeySequence("Ctrl+Shift+S"));
    EXPECT_EQ(form->QuitAction->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(title(), "Morvish pad");
    EXPECT_FALSE(form->RecentMenu->isEnabled());
}

// Opens two files in a row, with opposite extremes, so that the second open has to replace values
// the first one set, and so that undo has a file's values to return to before it reaches the
// layout.
TEST_F(FormSetups, OpenShowsTheFilesValuesSendsThemAsSendAllGroupsAndIsOneUndoStep) {
    start();
    // Captions taken before the first open are what two undo steps must bring back at the end.
    const QStringList layout = captions();
    for (const bool last : {true, false}) {
        SCOPED_TRACE(last ? "last entries" : "first entries");
        const QString file = path(last ? "last.morvish" : "first.morvish");
        SetupFile::Save(file, extremes(last));
        const int steps = stack().count();
        bus->clearSent();
        open(file);
        // Copied before sendAllNow() runs, since that call clears the bus. Order counts in the
        // comparison as well as content.
        const Sends sentByOpen = sentSequences();
        EXPECT_EQ(shown(), extremes(last));
        EXPECT_EQ(sentByOpen.size(), 116u);
        EXPECT_EQ(sentByOpen, sendAllNow());
        EXPECT_EQ(stack().count(), steps + 1);
        EXPECT_EQ(stack().undoText(), QStringLiteral("Open %1").arg(QFileInfo(file).fileName()));
        // Qt shows its modified mark at the [*] placeholder, so the raw title keeps these three
        // characters whether or not the window is modified.
        EXPECT_EQ(title(),
                  QStringLiteral("%1[*] \u2014 Morvish pad").arg(QFileInfo(file).fileName()));
        EXPECT_FALSE(form->isWindowModified());
        EXPECT_TRUE(prompts.saveQuestions.isEmpty());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    // The stack now holds the open of last.morvish below that of first.morvish. One undo returns
    // to the last entries, the next to the layout.
    form->UndoAction->trigger();
    EXPECT_EQ(shown(), extremes(true));
    form->UndoAction->trigger();
    EXPECT_EQ(captions(), layout);
    // Back at the layout values, the last file's values are no longer shown.
    EXPECT_TRUE(form->isWindowModified());
}

TEST_F(FormSetups, OpenWithAFailingOutputShowsOneErrorAndKeepsTheFilesValues) {
    start();
    const QString file = path("a.morvish");
    SetupFile::Save(file, extremes(true));
    // Set after the file is written and before the open, so each send of the open meets the
    // failure. The many failed sends must still add up to one message.
    bus->failSendsWith = "boom";
    open(file);
    EXPECT_EQ(errors, QStringList{"boom."});
    EXPECT_EQ(shown(), extremes(true));
    // The failure concerns the output and not the file, so the file still becomes the setup in
    // use.
    EXPECT_EQ(form->SetupPath(), QFileInfo(file).absoluteFilePath());
}

// One unreadable setup and the message it must produce. The first member also becomes the test's
// name suffix, so it may hold only letters and digits.
struct DamagedFile {
    const char* what;
    QByteArray text;
    const char* problem; // after "Cannot open setup <path>: "
};

class FormSetupsDamaged : public FormSetups, public testing::WithParamInterface<DamagedFile> {};

TEST_P(FormSetupsDamaged, GivesOneErrorBoxAndChangesNothing) {
    start();
    // Moves the window off its layout values and puts a step on the stack, so that a reset to the
    // layout or a lost undo step would show up below.
    edit();
    const QStringList before = captions();
    const int steps = stack().count();
    // Drops whatever the edit sent; anything on the bus afterwards comes from the refused open.
    bus->clearSent();
    const QString file = path("damaged.morvish");
    writeBytes(file, GetParam().text);
    open(file);
    // As the error box shows it: a full stop after a last character above it.
    EXPECT_EQ(errors,
              QStringList{Prompts::WithFullStop(
                  QStringLiteral("Cannot open setup %1: %2")
                      .arg(QDir::toNativeSeparators(file), QLatin1String(GetParam().problem)))});
    EXPECT_EQ(captions(), before);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(stack().count(), steps);
    EXPECT_EQ(title(), "Morvish pad");
    EXPECT_TRUE(form->RecentSetups().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormSetupsDamaged,
    testing::Values(
        DamagedFile{"LaterVersion", "Morvish pad setup 2.1\n",
                    "line 1: version 2.1 is later than this program reads (1.x)"},
        DamagedFile{"OutOfRange",
                    "Morvish pad setup 1.0\nEA-1 Part 1 / Porta = 5\nEA-1 Part 1 / osc 1 = 4\n",
                    "line 3: 4 lies outside 0 to 3 for EA-1 Part 1 / osc 1"},
        DamagedFile{"UnknownField", "Morvish pad setup 1.0\nEA-1 Part 1 / cutof = 20\n",
                    "line 2: no field \"EA-1 Part 1 / cutof\""},
        DamagedFile{"GroupInLowerCase",
                    "Morvish pad setup 1.0\nEA-1 Part 1 / Porta = 5\nea-1 part 2 / Porta = 5",
                    "line 3: no field \"ea-1 part 2 / Porta\""},
        DamagedFile{"TooLarge", QByteArray("Morvish pad setup 1.0\n") + QByteArray(1 << 20, '#'),
                    "larger than 1 MB, too large for a setup"}),
    [](const testing::TestParamInfo<DamagedFile>& param) { return std::string(param.param.what); });

TEST_F(FormSetups, NewPutsEveryFieldAtItsLayoutValueInOneStepAndSendsNothing) {
    start();
    const QStringList layout = captions();
    const QString file = path("a.morvish");
    SetupFile::Save(file, extremes(true));
    open(file);
    // The open has sent its values, so the bus is emptied here to show that New itself stays
    // silent.
    bus->clearSent();
    const int steps = stack().count();
    form->NewAction->trigger();
    EXPECT_EQ(captions(), layout);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(stack().count(), steps + 1);
    EXPECT_EQ(stack().undoText(), "New setup");
    EXPECT_EQ(title(), "Morvish pad");
    EXPECT_TRUE(prompts.saveQuestions.isEmpty()); // the file's values were unchanged
}

// The mark compares the shown values with those of the file in use and does not count edits:
// without a file it stays off, and an undo back to the saved values takes it off again.
TEST_F(FormSetups, SaveWithoutAFileIsSaveAsAndTheMarkFollowsTheValues) {
    start();
    edit();
    EXPECT_EQ(title(), "Morvish pad");
    EXPECT_FALSE(form->isWindowModified());
    const QString file = path("mine.morvish");
    prompts.chosenFile = file;
    form->SaveAction->trigger();
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(prompts.fileChoices.size(), 1u);
    EXPECT_TRUE(prompts.fileChoices[0].forSaving);
    EXPECT_EQ(SetupFile::Read(file), shown());
    EXPECT_EQ(title(), "mine.morvish[*] \u2014 Morvish pad");
    EXPECT_FALSE(form->isWindowModified());

    edit();
    EXPECT_TRUE(form->isWindowModified());
    form->UndoAction->trigger(); // back to the file's values
    EXPECT_FALSE(form->isWindowModified());
    edit();
    form->SaveAction->trigger(); // a file in use: no chooser
    // Still 1, the choice made by the first save: the second went straight to the file in use.
    EXPECT_EQ(prompts.fileChoices.size(), 1u);
    EXPECT_EQ(SetupFile::Read(file), shown());
    EXPECT_FALSE(form->isWindowModified());

    prompts.chosenFile = path("other.morvish");
    form->SaveAsAction->trigger();
    EXPECT_EQ(title(), "other.morvish[*] \u2014 Morvish pad");
    // Save As puts its new file in front, and the file used before moves to second place.
    EXPECT_EQ(form->RecentSetups(),
              (QStringList{QFileInfo(path("other.morvish")).absoluteFilePath(),
                           QFileInfo(file).absoluteFilePath()}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormSetups, ACancelledChooserChangesNothing) {
    start();
    // With no file set, the scripted chooser counts as cancelled. Both commands still ask, hence
    // the two recorded choices.
    prompts.chosenFile.clear();
    form->OpenAction->trigger();
    form->SaveAsAction->trigger();
    EXPECT_EQ(prompts.fileChoices.size(), 2u);
    EXPECT_EQ(title(), "Morvish pad");
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FormSetups, SavingIntoAReadOnlyFolderShowsTheReasonAndKeepsTheMark) {
    start();
    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    const QString file = path("locked/a.morvish");
    prompts.chosenFile = file;
    form->SaveAsAction->trigger();
    // The first save has to succeed: it makes the file the one in use, so the later Save writes
    // there without a chooser.
    ASSERT_TRUE(errors.isEmpty());
    const QByteArray saved = bytesOf(file);
    edit();
    ASSERT_TRUE(form->isWindowModified());
    {
        // The protection lives for this block only and ends before the checks and the fixture's
        // clean-up.
        WriteProtection protection(path("locked"));
        // Some accounts and file systems ignore a read-only folder. The save would then succeed,
        // so the test is skipped instead of failed.
        if (!protection.Active())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        form->SaveAction->trigger();
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(
        QStringLiteral("Cannot save setup %1: ").arg(QDir::toNativeSeparators(file))))
        << errors[0].toStdString();
    // The right-hand side is the message with an empty reason, so a longer text proves that a
    // reason was given. Converting separators does not change the path's length.
    EXPECT_GT(errors[0].size(), QStringLiteral("Cannot save setup %1: .").arg(file).size());
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_EQ(bytesOf(file), saved);
}

// Save lets the command go on and writes the edit, Discard goes on without writing, and Cancel
// does neither.
struct QuestionCase {
    const char* what;
    Answer answer;
    bool proceeds;  // the command goes on
    bool fileSaved; // the edit reached the file
};

class FormSetupsQuestion : public FormSetups, public testing::WithParamInterface<QuestionCase> {
protected:
    // A setup in use with an edit not saved.
    void startEdited() {
        start();
        file = path("song.morvish");
        prompts.chosenFile = file;
        form->SaveAsAction->trigger();
        // Taken between the save and the edit, so it holds the file without the edit. The values
        // with the edit are recorded after it, because a command that goes on replaces what the
        // window shows.
        saved = bytesOf(file);
        edit();
        edited = shown();
        prompts.saveAnswer = GetParam().answer;
    }

    void expectAnswered() {
        // The list must hold exactly one question, so asking twice for one command fails too.
        EXPECT_EQ(prompts.saveQuestions, QStringList{"Save changes to song.morvish?"});
        EXPECT_EQ(SetupFile::Read(file) == edited, GetParam().fileSaved);
        if (!GetParam().fileSaved) {
            // Compares bytes and not just values, so even a rewrite of the file with other text
            // would be noticed.
            EXPECT_EQ(bytesOf(file), saved);
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }

    QString file;
    QByteArray saved;
    Sound edited{};
};

TEST_P(FormSetupsQuestion, BeforeNew) {
    startEdited();
    form->NewAction->trigger();
    expectAnswered();
    EXPECT_EQ(shown() == Sound::Layout(), GetParam().proceeds);
    EXPECT_EQ(title(), GetParam().proceeds ? "Morvish pad" : "song.morvish[*] \u2014 Morvish pad");
}

TEST_P(FormSetupsQuestion, BeforeOpen) {
    startEdited();
    const QString other = path("other.morvish");
    // Written directly and not through the window, so it adds no chooser call and leaves
    // song.morvish the file in use.
    SetupFile::Save(other, extremes(true));
    bus->clearSent();
    open(other);
    expectAnswered();
    // The file is chosen only once the question lets the command go on.
    EXPECT_EQ(prompts.fileChoices.size(), GetParam().proceeds ? 2u : 1u);
    EXPECT_EQ(shown() == extremes(true), GetParam().proceeds);
    EXPECT_EQ(sent().empty(), !GetParam().proceeds);
}

TEST_P(FormSetupsQuestion, BeforeClosing) {
    startEdited();
    // QWidget::close() returns false when the window refuses to close, as it must after Cancel.
    EXPECT_EQ(form->close(), GetParam().proceeds);
    expectAnswered();
}

INSTANTIATE_TEST_SUITE_P(Answers, FormSetupsQuestion,
                         testing::Values(QuestionCase{"Save", Answer::Save, true, true},
                                         QuestionCase{"Discard", Answer::Discard, true, false},
                                         QuestionCase{"Cancel", Answer::Cancel, false, false}),
                         [](const testing::TestParamInfo<QuestionCase>& param) {
                             return std::string(param.param.what);
                         });

TEST_F(FormSetups, NothingIsAskedWithoutAFileInUseOrWithoutChanges) {
    start();
    edit();
    form->NewAction->trigger();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(prompts.saveQuestions.isEmpty());
}

TEST_F(FormSetups, AFailedSaveAfterTheQuestionStopsTheCommand) {
    start();
    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    prompts.chosenFile = path("locked/a.morvish");
    form->SaveAsAction->trigger();
    edit();
    const Sound edited = shown();
    prompts.saveAnswer = Answer::Save;
    WriteProtection protection(path("locked"));
    if (!protection.Active())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    form->NewAction->trigger();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(shown(), edited);
    EXPECT_FALSE(form->close());
}

// Ten files are opened and eight are remembered: s9 down to s2, with s1 and s0 pushed off the end.
TEST_F(FormSetups, RecentSetupsAreRememberedLatestFirstAndAMissingOneIsDropped) {
    start();
    QStringList files;
    for (int i = 0; i < 10; ++i) {
        files.prepend(
            QFileInfo(path(qPrintable(QStringLiteral("s%1.morvish").arg(i)))).absoluteFilePath());
        // Even and odd files hold opposite extremes, so each open changes the values of the one
        // before.
        SetupFile::Save(files.first(), extremes(i % 2 == 0));
        open(files.first());
    }
    const QStringList latest = files.mid(0, 8);
    EXPECT_EQ(form->RecentSetups(), latest);
    ASSERT_EQ(recentItems().size(), 8);
    EXPECT_EQ(recentItems()[0]->text(),
              QStringLiteral("&1 %1").arg(QDir::toNativeSeparators(latest[0])));

    // Kept for the next start.
    closeForm();
    start();
    EXPECT_EQ(form->RecentSetups(), latest);

    // Choosing one opens it; choosing a missing one takes it off the list.
    recentItems()[3]->trigger();
    // Index 3 is s6, which moves to the front and shifts s9, s8 and s7 down by one. Entries from
    // index 4 on keep their places, so index 5 is still s4, the file removed next.
    EXPECT_EQ(form->SetupPath(), latest[3]);
    EXPECT_EQ(form->RecentSetups().first(), latest[3]);
    QFile::remove(latest[5]);
    // Clears what opening s6 sent, so the check at the end sees only what choosing the missing
    // file does.
    bus->clearSent();
    const QStringList before = captions();
    recentItems()[5]->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("The setup %1 is no longer there; it is taken "
                                                 "off the recent setups.")
                                      .arg(QDir::toNativeSeparators(latest[5]))});
    EXPECT_FALSE(form->RecentSetups().contains(latest[5]));
    EXPECT_EQ(recentItems().size(), 7);
    EXPECT_EQ(captions(), before);
    EXPECT_TRUE(sent().empty());
}

// Two copies of the program share the list: a setup opened in one stays on it when the other
// opens another and the first quits last.
TEST_F(FormSetups, TwoCopiesKeepEachOthersRecentSetups) {
    start();
    RecordingPrompts secondPrompts;
    std::unique_ptr<TForm1> second = WindowSupport::StartMemoryWindow(
        bus, dir.path(), WindowSupport::StoredDevices::OutputAndInput, &secondPrompts);
    const QString a = QFileInfo(path("a.morvish")).absoluteFilePath();
    const QString b = QFileInfo(path("b.morvish")).absoluteFilePath();
    SetupFile::Save(a, extremes(true));
    SetupFile::Save(b, extremes(false));
    open(a);
    secondPrompts.chosenFile = b;
    second->OpenAction->trigger();
    EXPECT_EQ(second->RecentSetups(), (QStringList{b, a}));
    second.reset();
    closeForm();
    start();
    EXPECT_EQ(form->RecentSetups(), (QStringList{b, a}));
}

TEST_F(FormSetups, ASetupNamedAtStartIsOpenedOrReportedWithTheLayoutKept) {
    start();
    const QStringList layout = captions();
    const QString missing = path("nowhere.morvish");
    // A bad name at start is reported like a failed Open and leaves the window usable, so the same
    // form can go on to open a good file below.
    form->OpenSetupAtStart(missing);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(
        QStringLiteral("Cannot open setup %1: ").arg(QDir::toNativeSeparators(missing))))
        << errors[0].toStdString();
    EXPECT_EQ(captions(), layout);
    EXPECT_EQ(title(), "Morvish pad");
    EXPECT_TRUE(sent().empty());

    const QString file = path("start.morvish");
    SetupFile::Save(file, extremes(true));
    form->OpenSetupAtStart(file);
    // Errors are not cleared in between, so 1 means that the second call added none.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(shown(), extremes(true));
    // Counted without clearing the bus first, which works because the missing file sent nothing.
    EXPECT_EQ(sentSequences().size(), 116u);
    EXPECT_EQ(title(), "start.morvish[*] \u2014 Morvish pad");
}

TEST_F(FormSetups, ShortcutsSaveAndStartANewSetupWithoutPlayingNotes) {
    start();
    const QString file = path("keys.morvish");
    prompts.chosenFile = file;
    TDragTweak* cutoff = field("DragTweak9");
    edit();
    bus->clearSent();
    QTest::keyClick(cutoff, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(SetupFile::Read(file), shown());
    edit();
    bus->clearSent();
    QTest::keyClick(cutoff, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(SetupFile::Read(file), shown());
    QTest::keyClick(cutoff, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(shown(), Sound::Layout());
    EXPECT_TRUE(sent().empty());
}

} // namespace
