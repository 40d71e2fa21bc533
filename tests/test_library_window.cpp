#include "support/EventWaits.h"
#include "support/FormFixture.h"
#include "support/RecordingLibraryQuestions.h"
#include "support/WriteProtection.h"

#include "controls/EditHistory.h"
#include "controls/LibraryWindow.h"
#include "core/LibraryWatcher.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QUndoStack>

#include <functional>

namespace {

using namespace std::chrono_literals;
using PatchLibrary::Clash;
using PatchLibrary::ClashAnswer;

// The file order (hat, Bass line, voice) differs from the sorted order in the window, so expected
// bytes and expected lists are not interchangeable. The first line and the hat under [other] must
// come through every write unchanged: only the [patch] section belongs to the window.
const QByteArray Library = "; kept\r\n"
                           "[patch]\r\n"
                           "hat=102030400140\r\n"
                           "Bass line=190000007F000040640040404000194B00\r\n"
                           "voice=024B4B0000407F400040\r\n"
                           "[other]\r\n"
                           "hat=1\r\n";

class LibraryWindowTest : public FormFixture {
protected:
    // The order matters: the file is in place before the form starts, and the recording questions
    // are installed before the window exists, so no button can open a real chooser. The window
    // stays the form's; callers only borrow the reference.
    LibraryWindow& open() {
        writeLibrary(Library);
        start();
        form->UseLibraryQuestions(&libraryQuestions);
        form->ManageLibraryAction->trigger();
        EXPECT_NE(form->LibraryManager, nullptr);
        // Active, so that its keys (Return, Delete) reach it.
        form->LibraryManager->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form->LibraryManager));
        // Its parent being active counts as its being active too: wait for the window itself.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return QApplication::activeWindow() == form->LibraryManager; }));
        return *form->LibraryManager;
    }

    // The names the window lists, in order.
    QStringList listed() const {
        // Read from the view's model, so rows taken out by the filter or the kind box are missing
        // here too.
        QStringList out;
        const QAbstractItemModel* model = form->LibraryManager->list->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out.append(model->index(row, 0).data().toString());
        return out;
    }

    QStringList groupsOffered() const {
        QStringList out;
        for (int i = 0; i < form->LibraryManager->groupBox->count(); ++i)
            out.append(form->LibraryManager->groupBox->itemText(i));
        return out;
    }

    // The library with one more patch at the end of its patch section.
    static QByteArray withPatch(const char* name) {
        // Works on a copy, as replace() changes the array in place. With "pad" the text before
        // [other] ends in "voice=024B4B0000407F400040", then "pad=0102", so the new entry still
        // belongs to [patch].
        return QByteArray(Library).replace("[other]", QByteArray(name) + "=0102\r\n[other]");
    }

    // Clicks the patch's row, with Ctrl to add it to the chosen ones or take it away.
    void clickRow(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
        QTreeView* list = form->LibraryManager->list;
        const int row = static_cast<int>(listed().indexOf(name));
        // A name that is not listed gives -1. The assertion leaves only this helper, and the
        // calling test runs on with the failure recorded.
        ASSERT_GE(row, 0) << name.toStdString();
        // visualRect() answers in viewport coordinates, which is why the click goes to the
        // viewport and not to the list itself.
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // How many of the commands on chosen patches are enabled (they go together).
    int commandsEnabled() const {
        const LibraryWindow& w = *form->LibraryManager;
        // Counted instead of reduced to yes or no: if the buttons ever disagreed, a count such as
        // 3 would fail both the tests that expect 5 and those that expect 0.
        int enabled = 0;
        for (const QPushButton* b :
             {w.recallButton, w.renameButton, w.deleteButton, w.duplicateButton, w.exportButton})
            enabled += b->isEnabled() ? 1 : 0;
        return enabled;
    }

    // The form is given only its address. Tests set file and answer before a click and afterwards
    // read clashTexts, clashWindows and chosenForExport, where an import adds false.
    RecordingLibraryQuestions libraryQuestions;
};

TEST_F(LibraryWindowTest, ListsFiltersAndRecallsIntoAGroupAsOneUndoStep) {
    LibraryWindow& w = open();
    EXPECT_EQ(listed(), (QStringList{"Bass line", "hat", "voice"}));
    const QAbstractItemModel* model = w.list->model();
    EXPECT_EQ(model->index(0, 1).data().toString(), "EA-1 part");
    EXPECT_EQ(model->index(1, 1).data().toString(), "ER-1 drum voice");
    // The text comes from the digit pairs of hat=102030400140: 0x10 is 16, 0x20 is 32, 0x30 is 48,
    // 0x40 is 64, 01 reads as smooth, and the last 0x40 is 64 again.
    EXPECT_EQ(model->index(1, 2).data().toString(),
              "pitch 16, decay 32, level 48, pan 64, Motion Seq Type smooth, low 64");
    for (QWidget* control : std::initializer_list<QWidget*>{
             w.filterBox, w.kindBox, w.list, w.groupBox, w.recallButton, w.renameButton,
             w.deleteButton, w.duplicateButton, w.importButton, w.exportButton, w.statusLine})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();

    // Typing in the list filters it, letter case ignored; the kind box narrows further.
    w.list->setFocus();
    // The key is sent to the list but must end up in the filter box. An "A" matches the small a in
    // "Bass line" and "hat"; "voice" has none.
    QTest::keyClicks(w.list, "A");
    EXPECT_EQ(w.filterBox->text(), "A");
    EXPECT_EQ(listed(), (QStringList{"Bass line", "hat"}));
    w.kindBox->setCurrentIndex(w.kindBox->findText("ER-1 drum voice"));
    EXPECT_EQ(listed(), (QStringList{"hat"}));
    w.filterBox->clear();
    // Both filters have to be undone before the next part, which needs all three rows; the first
    // entry of the kind box lets every kind through.
    w.kindBox->setCurrentIndex(0);
    ASSERT_EQ(listed().size(), 3);

    // The drum groups come first for a drum patch; Return recalls into the chosen one.
    ASSERT_TRUE(w.Select({"hat"}));
    EXPECT_EQ(groupsOffered().mid(0, 5), (QStringList{"ER-1 Close Hihat", "ER-1 Open Hihat",
                                                      "ER-1 Clap", "ER-1 Crash", "EA-1 Part 1"}));
    // The second entry, not the first: recalling into Open Hihat shows that the box decides the
    // target, since the first entry is what a recall takes when nobody touches the box.
    w.groupBox->setCurrentIndex(1);
    const int steps = form->History().Stack().count();
    bus->clearSent();
    w.list->setFocus();
    QTest::keyClick(w.list, Qt::Key_Return);
    EXPECT_EQ(captionsOf("er1oh"), (QStringList{"16", "32", "48", "64", "smooth", "64"}));
    // One sequence for each of the patch's six bytes, yet the undo stack below grows by a single
    // step.
    EXPECT_EQ(sentSequences().size(), 6u);
    EXPECT_EQ(form->History().Stack().count(), steps + 1);
    EXPECT_EQ(form->LibraryStatus->text(), "Recalled \"hat\" into ER-1 Open Hihat.");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LibraryWindowTest, CommandsActOnlyOnChosenRowsAndFindLeadsIntoTheList) {
    LibraryWindow& w = open();
    ASSERT_TRUE(w.Select({"voice"}));
    EXPECT_EQ(commandsEnabled(), 5);

    // Typing in Find drops the chosen row that no longer matches: nothing is chosen, so no
    // command acts, F2 included.
    w.filterBox->setFocus();
    QTest::keyClicks(w.filterBox, "a");
    ASSERT_EQ(listed(), (QStringList{"Bass line", "hat"}));
    EXPECT_TRUE(w.SelectedNames().isEmpty());
    EXPECT_EQ(commandsEnabled(), 0);
    const int steps = form->History().Stack().count();
    bus->clearSent();
    // Called directly because a click on a disabled button would not reach them; each method has
    // to check for itself that something is chosen.
    w.RecallClick();
    w.DuplicateCurrent();
    w.RenameCurrent("x");
    w.list->setFocus();
    QTest::keyClick(w.list, Qt::Key_F2);
    // A name edit would show as a line edit somewhere below the list, so finding none means F2
    // opened nothing.
    EXPECT_EQ(w.list->findChild<QLineEdit*>(), nullptr);
    EXPECT_TRUE(bus->sent().empty());
    EXPECT_EQ(form->History().Stack().count(), steps);
    EXPECT_EQ(libraryBytes(), Library);

    // Down from Find goes into the list and chooses the first row, Up the last; a chosen row
    // stays chosen.
    const struct {
        Qt::Key key;
        bool clearFirst;
        QStringList chosen;
    } moves[] = {{Qt::Key_Down, true, {"Bass line"}},
                 {Qt::Key_Up, false, {"Bass line"}},
                 {Qt::Key_Up, true, {"hat"}}};
    // The moves build on each other. The filter "a" is still on, so the last row is "hat", not
    // "voice". The second move starts with the "Bass line" chosen by the first and must leave it
    // alone, although Up would otherwise take the last row.
    for (const auto& m : moves) {
        if (m.clearFirst)
            w.list->clearSelection();
        w.filterBox->setFocus();
        QTest::keyClick(w.filterBox, m.key);
        EXPECT_TRUE(w.list->hasFocus());
        EXPECT_EQ(w.SelectedNames(), m.chosen);
        EXPECT_EQ(commandsEnabled(), 5);
    }

    // Return in Find recalls the chosen patch, or the first listed when none is chosen.
    const struct {
        bool clearFirst;
        const char* status;
        std::size_t sequences;
    } returns[] = {{false, "Recalled \"hat\" into ER-1 Close Hihat.", 6},
                   {true, "Recalled \"Bass line\" into EA-1 Part 1.", 17}};
    // The first row relies on "hat" still being chosen by the last move above. The counts follow
    // the patch length: "hat" has 12 digits, so 6 bytes and 6 sequences; "Bass line" has 34
    // digits, so 17.
    for (const auto& r : returns) {
        if (r.clearFirst)
            w.list->clearSelection();
        bus->clearSent();
        w.filterBox->setFocus();
        QTest::keyClick(w.filterBox, Qt::Key_Return);
        EXPECT_EQ(w.statusLine->text(), r.status);
        EXPECT_EQ(sentSequences().size(), r.sequences) << r.status;
    }
    // Recalling the first listed patch also chooses it, so the window shows which patch was taken.
    EXPECT_EQ(w.SelectedNames(), QStringList{"Bass line"});

    // With nothing listed, Return in Find does nothing.
    QTest::keyClicks(w.filterBox, "zzz");
    bus->clearSent();
    QTest::keyClick(w.filterBox, Qt::Key_Return);
    EXPECT_TRUE(bus->sent().empty());
    EXPECT_EQ(commandsEnabled(), 0);
    EXPECT_TRUE(errors.isEmpty());
}

// Several rows can be chosen but a recall handles one patch. The row clicked last is the current
// one, so "voice" wins over "Bass line", though that stands higher in the list and was chosen
// first.
TEST_F(LibraryWindowTest, WithSeveralRowsChosenRecallTakesTheCurrentOne) {
    LibraryWindow& w = open();
    clickRow("Bass line");
    clickRow("voice", Qt::ControlModifier);
    EXPECT_EQ(w.SelectedNames().size(), 2);
    EXPECT_EQ(commandsEnabled(), 5);
    QTest::keyClick(w.list, Qt::Key_Return);
    EXPECT_TRUE(w.statusLine->text().startsWith("Recalled \"voice\" into ER-1 Synth"))
        << w.statusLine->text().toStdString();

    // Taking the current row away leaves the other chosen one to act on.
    clickRow("voice", Qt::ControlModifier);
    // Ctrl on a row that is already chosen takes it out of the selection. The commands must then
    // go by what is still chosen, not by the row clicked last.
    ASSERT_EQ(w.SelectedNames(), QStringList{"Bass line"});
    QTest::mouseClick(w.recallButton, Qt::LeftButton);
    EXPECT_EQ(w.statusLine->text(), "Recalled \"Bass line\" into EA-1 Part 1.");
    QTest::mouseClick(w.duplicateButton, Qt::LeftButton);
    EXPECT_EQ(w.statusLine->text(), "Duplicated \"Bass line\" as \"Bass line 2\".");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LibraryWindowTest, DuplicateKeepsTheFocusAndF2RenamesTheCopyFromTheButton) {
    LibraryWindow& w = open();
    clickRow("Bass line");
    w.duplicateButton->setFocus();
    QTest::keyClick(w.duplicateButton, Qt::Key_Space);
    ASSERT_EQ(w.statusLine->text(), "Duplicated \"Bass line\" as \"Bass line 2\".");
    // The list was read anew with the copy chosen; the focus did not move on to Import, where
    // the next Space would have opened a file chooser.
    EXPECT_EQ(QApplication::focusWidget(), w.duplicateButton);
    EXPECT_EQ(w.SelectedNames(), QStringList{"Bass line 2"});
    QTest::keyClick(w.duplicateButton, Qt::Key_F2);
    // The key went to the button, but the editor has to open in the list, on the copy that the
    // duplicate left chosen.
    auto* editor = w.list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Bass line 2");
    // Any file chooser, for import or export, would have left an entry here.
    EXPECT_TRUE(libraryQuestions.chosenForExport.empty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LibraryWindowTest, ReturnThatEndsANameEditOnlyEndsIt) {
    LibraryWindow& w = open();
    // Enough patches that the list scrolls.
    QByteArray many;
    for (int i = 0; i < 100; ++i)
        many += QStringLiteral("p%1=0102\r\n").arg(i, 3, 10, QChar('0')).toLatin1();
    ASSERT_TRUE(WindowSupport::WriteLibraryFile(
        libraryPath(), QByteArray(Library).replace("[other]", many + "[other]")));
    ASSERT_TRUE(HandleEventsUntil([&] { return listed().size() == 103; }, 2s));
    const struct {
        const char* what;
        const char* from;
        const char* typed;
        bool answer;
        const char* shown; // the name listed afterwards, chosen and in sight
        int errors, questions;
    } cases[] = {
        {"a name the file cannot hold", "hat", ";hat", true, "hat", 1, 0},
        {"overwrite answered No", "hat", "VOICE", false, "hat", 1, 1},
        {"a new name sorted to the end", "Bass line", "zz top", true, "zz top", 1, 1},
        {"a new name outside the filter", "hat", "snare", true, "snare", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answer = c.answer;
        if (QString(c.what).contains("filter"))
            w.filterBox->setText("ha");
        ASSERT_TRUE(w.Select({c.from}));
        const int steps = form->History().Stack().count();
        bus->clearSent();
        w.list->setFocus();
        QTest::keyClick(w.list, Qt::Key_F2);
        auto* editor = w.list->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        HandleEventsFor(200ms);
        EXPECT_TRUE(bus->sent().empty());
        // A rename is a step of its own, and no recall follows it.
        const bool renamed = QString(c.shown) != c.from;
        EXPECT_EQ(form->History().Stack().count(), steps + (renamed ? 1 : 0));
        if (renamed) {
            EXPECT_EQ(form->UndoAction->text(),
                      QString("Undo Rename \"%1\" to \"%2\"").arg(c.from, c.typed));
        }
        EXPECT_FALSE(w.statusLine->text().startsWith("Recalled"));
        EXPECT_EQ(errors.size(), c.errors);
        EXPECT_EQ(questions.size(), c.questions);
        EXPECT_EQ(w.SelectedNames(), QStringList{c.shown});
        const QRect row = w.list->visualRect(w.list->currentIndex());
        EXPECT_TRUE(w.list->viewport()->rect().contains(row));
    }
    EXPECT_EQ(questions.value(0), "voice already exists. Do you want to overwrite?");
    EXPECT_EQ(w.filterBox->text(), "");
}

TEST_F(LibraryWindowTest, UndoAndRedoWorkFromTheLibraryWindow) {
    LibraryWindow& w = open();
    ASSERT_EQ(QApplication::activeWindow(), &w); // so the main window's keys do not count
    const QStringList before = captionsOf("er1oh");
    ASSERT_TRUE(w.Select({"hat"}));
    w.groupBox->setCurrentIndex(w.groupBox->findText("ER-1 Open Hihat"));
    w.list->setFocus();
    QTest::keyClick(w.list, Qt::Key_Return);
    const QStringList recalled = captionsOf("er1oh");
    // If the recall had changed nothing, undo and redo would show equal captions and the loop
    // below would prove nothing.
    ASSERT_NE(recalled, before);
    const struct {
        Qt::KeyboardModifiers modifiers;
        const QStringList& shows;
    } steps[] = {{Qt::ControlModifier, before},
                 {Qt::ControlModifier | Qt::ShiftModifier, recalled}};
    // Undo has to come first, since redo needs an undone step. Both go to the library window's
    // list, yet act on the form's history and send to the bus.
    for (const auto& step : steps) {
        bus->clearSent();
        QTest::keyClick(w.list, Qt::Key_Z, step.modifiers);
        EXPECT_EQ(captionsOf("er1oh"), step.shows);
        EXPECT_EQ(sentSequences().size(), 4u); // the fields the recall changed
    }
    EXPECT_TRUE(errors.isEmpty());
}

// Each change of the file made in the window is a step of the one history: Ctrl+Z there puts
// the file back byte for byte and sends nothing, Ctrl+Shift+Z writes the change again, and the
// sound edit made before stays until its own undo.
TEST_F(LibraryWindowTest, LibraryChangesAreUndoStepsThatPutTheFileBackByteForByte) {
    const QString other = dir.filePath("other.lib");
    const struct {
        const char* undo;
        std::function<void(LibraryWindow&)> change;
        QByteArray after;
    } cases[] = {
        {"Undo Delete 2 patches",
         [](LibraryWindow& w) {
             ASSERT_TRUE(w.Select({"hat", "voice"}));
             w.list->setFocus();
             QTest::keyClick(w.list, Qt::Key_Delete);
         },
         "; kept\r\n[patch]\r\nBass "
         "line=190000007F000040640040404000194B00\r\n[other]\r\nhat=1\r\n"},
        {"Undo Rename \"hat\" to \"Hat 909\"",
         [](LibraryWindow& w) {
             ASSERT_TRUE(w.Select({"hat"}));
             w.RenameCurrent("Hat 909");
         },
         QByteArray(Library).replace("hat=1020", "Hat 909=1020")},
        {"Undo Duplicate \"voice\" as \"voice 2\"",
         [](LibraryWindow& w) {
             ASSERT_TRUE(w.Select({"voice"}));
             QTest::mouseClick(w.duplicateButton, Qt::LeftButton);
         },
         QByteArray(Library).replace("[other]", "voice 2=024B4B0000407F400040\r\n[other]")},
        {"Undo Import 1 patch",
         [&](LibraryWindow& w) {
             libraryQuestions.file = other;
             QTest::mouseClick(w.importButton, Qt::LeftButton);
         },
         withPatch("new")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.undo);
        ASSERT_TRUE(WindowSupport::WriteLibraryFile(other, "[patch]\nnew=0102\n"));
        LibraryWindow& w = open();
        TDragTweak* f = field("DragTweak1");
        const int edited = f->Position() + 1;
        f->setFocus();
        QTest::keyClick(f, Qt::Key_Up); // a sound edit before the library's change
        ASSERT_EQ(f->Position(), edited);
        form->LibraryManager->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
        answer = true;
        c.change(w);
        ASSERT_EQ(libraryBytes(), c.after);
        EXPECT_EQ(form->UndoAction->text(), c.undo);
        bus->clearSent();
        w.list->setFocus();
        QTest::keyClick(w.list, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(libraryBytes(), Library);
        EXPECT_TRUE(bus->sent().empty());
        EXPECT_EQ(f->Position(), edited);
        EXPECT_TRUE(HandleEventsUntil([&] { return listed().size() == 3; }, 2s));
        EXPECT_EQ(listed(), (QStringList{"Bass line", "hat", "voice"}));
        EXPECT_EQ(w.statusLine->text(), QString("Undid %1.").arg(c.undo + 5));
        QTest::keyClick(w.list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(libraryBytes(), c.after);
        EXPECT_TRUE(bus->sent().empty());
        QTest::keyClick(w.list, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(w.list, Qt::Key_Z, Qt::ControlModifier); // now the sound edit
        EXPECT_EQ(f->Position(), edited - 1);
        EXPECT_EQ(libraryBytes(), Library);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        closeForm();
    }
}

// A change another copy of the program made to the file after the delete is not lost: the undo
// puts the deleted patch back beside it; where the two changes meet (the copy stored the deleted
// name again), the undo is refused with a message, nothing is written, and the step leaves the
// history, so the next Ctrl+Z undoes the step before it.
TEST_F(LibraryWindowTest, AnUndoKeepsAnotherCopysChangeOrIsRefused) {
    const QByteArray deleted = QByteArray(Library).replace("hat=102030400140\r\n", "");
    const auto storedInto = [](const QByteArray& bytes, const char* line) {
        return QByteArray(bytes).replace("[other]", QByteArray(line) + "\r\n[other]");
    };
    const struct {
        const char* stored; // by the other copy after the delete
        QByteArray undone;  // the file after Ctrl+Z
        QStringList errors;
    } cases[] = {
        {"pad=0102", storedInto(Library, "pad=0102"), {}},
        {"HAT=0102",
         storedInto(deleted, "HAT=0102"),
         {"The library file has changed since \"Delete \"hat\"\" (another copy of the program "
          "or another program wrote to it) where the step would change it, so the step was not "
          "undone: that change is kept, and the step is taken off the undo history."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        LibraryWindow& w = open();
        ASSERT_TRUE(w.Select({"hat"}));
        answer = true;
        w.DeleteSelected();
        ASSERT_EQ(libraryBytes(), deleted);
        ASSERT_TRUE(WindowSupport::WriteLibraryFile(libraryPath(), storedInto(deleted, c.stored)));
        bus->clearSent();
        w.list->setFocus();
        QTest::keyClick(w.list, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(libraryBytes(), c.undone);
        EXPECT_EQ(errors, c.errors);
        EXPECT_FALSE(form->History().Stack().canUndo());
        EXPECT_EQ(form->History().Stack().canRedo(), c.errors.isEmpty()); // refused: dropped
        EXPECT_TRUE(bus->sent().empty());
        errors.clear();
        closeForm();
    }
}

TEST_F(LibraryWindowTest, RenameDeleteAndDuplicateWriteTheFileAndTheNameBoxFollows) {
    LibraryWindow& w = open();
    ASSERT_TRUE(w.Select({"hat"}));
    // F2 opens the name for editing; Return asks for the rename.
    QTest::keyClick(w.list, Qt::Key_F2);
    auto* editor = w.list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Hat 909");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(HandleEventsUntil([&] { return listed().contains("Hat 909"); }, 2s));
    // The renamed entry keeps its place at the top of the section and its value; the hat under
    // [other] is not touched.
    EXPECT_EQ(libraryBytes(), "; kept\r\n[patch]\r\nHat 909=102030400140\r\n"
                              "Bass line=190000007F000040640040404000194B00\r\n"
                              "voice=024B4B0000407F400040\r\n[other]\r\nhat=1\r\n");
    EXPECT_EQ(w.CurrentName(), "Hat 909");
    // The main window's names are refreshed separately from the library window's list, so they get
    // a wait of their own.
    ASSERT_TRUE(HandleEventsUntil([&] { return names().contains("Hat 909"); }, 2s));
    EXPECT_EQ(names(), (QStringList{"Bass line", "Hat 909", "voice"}));

    // A rename onto another name (case ignored) asks; No changes nothing.
    answer = false;
    w.RenameCurrent("VOICE");
    // The whole list is compared: the earlier rename to a free name must not have asked anything.
    EXPECT_EQ(questions, QStringList{"voice already exists. Do you want to overwrite?"});
    EXPECT_EQ(listed(), (QStringList{"Bass line", "Hat 909", "voice"}));

    // Delete asks, naming how many.
    answer = true;
    ASSERT_TRUE(w.Select({"Hat 909", "voice"}));
    w.list->setFocus();
    QTest::keyClick(w.list, Qt::Key_Delete);
    EXPECT_EQ(questions.last(), "Delete 2 patches?");
    EXPECT_EQ(libraryBytes(), "; kept\r\n[patch]\r\nBass line=190000007F000040640040404000194B00"
                              "\r\n[other]\r\nhat=1\r\n");
    // Checked without a wait: after the window's own write its list is already up to date when the
    // key press returns.
    EXPECT_EQ(listed(), QStringList{"Bass line"});

    ASSERT_TRUE(w.Select({"Bass line"}));
    QTest::mouseClick(w.duplicateButton, Qt::LeftButton);
    EXPECT_EQ(listed(), (QStringList{"Bass line", "Bass line 2"}));
    EXPECT_EQ(w.CurrentName(), "Bass line 2");
    ASSERT_TRUE(HandleEventsUntil([&] { return names().size() == 2; }, 2s));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LibraryWindowTest, ImportAsksOnClashesListsInvalidEntriesAndExportMerges) {
    LibraryWindow& w = open();
    const QString other = dir.filePath("other.lib");
    // Four kinds of entry: HAT clashes with "hat" because letter case is ignored, "new" is free,
    // "bad" has three digits, and the last has no name.
    ASSERT_TRUE(WindowSupport::WriteLibraryFile(
        other, "[patch]\nHAT=00007F000000\nnew=0102\nbad=XYZ\n=01\n"));
    libraryQuestions.file = other;
    libraryQuestions.answer = {Clash::KeepBoth, false, false};
    QTest::mouseClick(w.importButton, Qt::LeftButton);
    // The question names the patch as the library spells it, over the library window.
    EXPECT_EQ(libraryQuestions.clashTexts,
              QStringList{"The library already holds a patch \"hat\"."});
    EXPECT_EQ(libraryQuestions.clashWindows, std::vector<QObject*>{&w});
    // The clashing patch keeps its own spelling and gets a number, "HAT 2", while the old "hat"
    // stays as it was. New entries go to the end of [patch], before [other], and take the
    // library's CRLF line ends although the imported file uses LF.
    EXPECT_EQ(libraryBytes(), "; kept\r\n[patch]\r\nhat=102030400140\r\n"
                              "Bass line=190000007F000040640040404000194B00\r\n"
                              "voice=024B4B0000407F400040\r\nHAT 2=00007F000000\r\nnew=0102\r\n"
                              "[other]\r\nhat=1\r\n");
    ASSERT_EQ(libraryQuestions.chosenForExport, std::vector<bool>{false});
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains("bad: an odd number of digits"))
        << prompts.questions[0].toStdString();
    EXPECT_EQ(prompts.askingWindows, std::vector<QObject*>{&w});
    // The 2 is 1 new plus 1 under a new name. The two invalid entries were reported in the prompt
    // and are not counted as skipped.
    EXPECT_EQ(w.statusLine->text(),
              "Imported 2 patches: 1 new, 0 replaced, 1 under new names, 0 skipped.");
    EXPECT_EQ(listed(), (QStringList{"Bass line", "hat", "HAT 2", "new", "voice"}));

    // Export merges the chosen patches into an existing file, asking on its clashes.
    const QString target = dir.filePath("share.lib");
    ASSERT_TRUE(WindowSupport::WriteLibraryFile(target, "[patch]\nvoice=00\n"));
    libraryQuestions.file = target;
    libraryQuestions.answer = {Clash::Replace, false, false};
    ASSERT_TRUE(w.Select({"voice", "new"}));
    QTest::mouseClick(w.exportButton, Qt::LeftButton);
    QFile shared(target);
    ASSERT_TRUE(shared.open(QIODevice::ReadOnly));
    // The answer Replace overwrites "voice" where it stands, "new" is added after it, and the
    // target keeps its own LF line ends.
    EXPECT_EQ(shared.readAll(), "[patch]\nvoice=024B4B0000407F400040\nnew=0102\n");
    // Its question speaks of the target file.
    EXPECT_EQ(libraryQuestions.clashTexts.last(),
              QString("The file %1 already holds a patch \"voice\".")
                  .arg(QDir::toNativeSeparators(target)));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LibraryWindowTest, AFileThatIsNoLibraryIsRefusedAndNothingIsWritten) {
    LibraryWindow& w = open();
    const QString text = dir.filePath("notes.txt");
    // The first line would pass as a patch entry; what rules the file out is the missing [patch]
    // section.
    const QByteArray notes = "hat=102030400140\nshopping list\n";
    ASSERT_TRUE(WindowSupport::WriteLibraryFile(text, notes));
    libraryQuestions.file = text;
    // Emptied so that the check below can tell that a refused import reports nothing here.
    w.statusLine->clear();
    QTest::mouseClick(w.importButton, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QString("%1 is no patch library: it has no [patch] section.")
                             .arg(QDir::toNativeSeparators(text)));
    EXPECT_EQ(w.statusLine->text(), "");
    EXPECT_EQ(libraryBytes(), Library);

    // Export into it is refused as well; the file stays as it was. The error box opens over
    // the library window.
    ASSERT_TRUE(w.Select({"hat"}));
    QTest::mouseClick(w.exportButton, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].endsWith("so nothing was exported into it.")) << errors[1].toStdString();
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), notes);
    EXPECT_EQ(prompts.askingWindows, (std::vector<QObject*>{&w, &w}));
    // Both files have a "hat", so an empty list shows that the refusal comes before any names are
    // compared.
    EXPECT_TRUE(libraryQuestions.clashes.isEmpty());
}

TEST_F(LibraryWindowTest, AnotherProgramsChangeReachesTheListsButWaitsForAnOpenQuestion) {
    LibraryWindow& w = open();
    // Another program stores a patch (the file is replaced, as a store replaces it).
    ASSERT_TRUE(WindowSupport::WriteLibraryFile(libraryPath(), withPatch("pad")));
    EXPECT_TRUE(HandleEventsUntil([&] { return listed().contains("pad"); }, 2s));
    EXPECT_TRUE(HandleEventsUntil([&] { return names().contains("pad"); }, 2s));

    // A change made while the delete question is open shows only after the answer.
    bool listedDuringQuestion = true;
    // Runs while the delete question is open. The flag starts as true, so the test also fails if
    // the question never comes. The 500 ms give the change ample time to be noticed, so its
    // absence from the list means it was held back.
    prompts.onQuestion = [&](const QString&, int) {
        EXPECT_TRUE(WindowSupport::WriteLibraryFile(libraryPath(), withPatch("late")));
        HandleEventsFor(500ms);
        listedDuringQuestion = listed().contains("late");
        return false;
    };
    ASSERT_TRUE(w.Select({"hat"}));
    w.DeleteSelected();
    EXPECT_FALSE(listedDuringQuestion);
    EXPECT_TRUE(HandleEventsUntil([&] { return listed().contains("late"); }, 2s));
    // "late" was added to the plain Library text, without "pad". The list must match the file as
    // it now is, not gather names from earlier readings.
    EXPECT_FALSE(listed().contains("pad"));
}

TEST_F(LibraryWindowTest, AReadOnlyLibraryGivesAnErrorAndTheListStays) {
    LibraryWindow& w = open();
    WriteProtection protection(libraryPath());
    // Where the protection does not take hold, the writes below would succeed and the expected
    // errors would not come.
    if (!protection.Active())
        GTEST_SKIP() << "cannot make the file unwritable here";
    ASSERT_TRUE(w.Select({"hat"}));
    w.DeleteSelected();
    w.RenameCurrent("x");
    // One error for the delete and one for the rename: the second attempt must report its failure
    // as well.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith("Unable to write to ")) << errors[0].toStdString();
    EXPECT_EQ(listed(), (QStringList{"Bass line", "hat", "voice"}));
    EXPECT_EQ(libraryBytes(), Library);
}

TEST_F(LibraryWindowTest, TheStatusLineSaysWhatAStoreOrRecallDidOrWhyNot) {
    start();
    click("S1");
    EXPECT_EQ(form->LibraryStatus->text(), "Type a name to store.");
    typeName("lead");
    click("S1");
    EXPECT_EQ(form->LibraryStatus->text(), "Stored \"lead\" from EA-1 Part 1.");
    typeName("lead");
    bus->clearSent();
    click("Button3");
    EXPECT_EQ(form->LibraryStatus->text(), "Pick a name from the list to recall it.");
    pickName("lead");
    click("Button3");
    EXPECT_EQ(form->LibraryStatus->text(), "Recalled \"lead\" into EA-1 Part 2.");
    EXPECT_EQ(sentSequences().size(), 17u);
    EXPECT_TRUE(errors.isEmpty());

    // A store that fails or is declined says so, in place of the recall's text.
    typeName("bad=name");
    click("S1");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(form->LibraryStatus->text(),
              QStringLiteral("\"bad=name\" was not stored: %1").arg(errors[0]));
    answer = false; // not overwritten
    typeName("lead");
    click("S1");
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(form->LibraryStatus->text(), "\"lead\" was not stored.");
}

} // namespace
