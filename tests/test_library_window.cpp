#include "support/EventWaits.h"
#include "support/FormFixture.h"
#include "support/WriteProtection.h"

#include "controls/EditHistory.h"
#include "controls/LibraryWindow.h"
#include "core/LibraryQuestions.h"
#include "core/LibraryWatcher.h"

#include <QAction>
#include <QLabel>
#include <QTreeView>
#include <QUndoStack>

namespace {

using namespace std::chrono_literals;
using PatchLibrary::Clash;
using PatchLibrary::ClashAnswer;

class RecordingLibraryQuestions : public LibraryQuestions {
public:
    ClashAnswer AskClash(const QString& name) override {
        clashes.append(name);
        return answer;
    }
    QString ChooseLibraryFile(bool forExport) override {
        chosenForExport.push_back(forExport);
        return file;
    }

    QStringList clashes;
    ClashAnswer answer{Clash::Skip, false, false};
    std::vector<bool> chosenForExport;
    QString file;
};

const QByteArray Library = "; kept\r\n"
                           "[patch]\r\n"
                           "hat=102030400140\r\n"
                           "Bass line=190000007F000040640040404000194B00\r\n"
                           "voice=024B4B0000407F400040\r\n"
                           "[other]\r\n"
                           "hat=1\r\n";

class LibraryWindowTest : public FormFixture {
protected:
    LibraryWindow& open() {
        writeLibrary(Library);
        start();
        form->UseLibraryQuestions(&libraryQuestions);
        form->ManageLibraryAction->trigger();
        EXPECT_NE(form->LibraryManager, nullptr);
        // Active, so that its keys (Return, Delete) reach it.
        form->LibraryManager->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form->LibraryManager));
        return *form->LibraryManager;
    }

    // The names the window lists, in order.
    QStringList listed() const {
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
        return QByteArray(Library).replace("[other]", QByteArray(name) + "=0102\r\n[other]");
    }

    RecordingLibraryQuestions libraryQuestions;
};

TEST_F(LibraryWindowTest, ListsFiltersAndRecallsIntoAGroupAsOneUndoStep) {
    LibraryWindow& w = open();
    EXPECT_EQ(listed(), (QStringList{"Bass line", "hat", "voice"}));
    const QAbstractItemModel* model = w.list->model();
    EXPECT_EQ(model->index(0, 1).data().toString(), "EA-1 part");
    EXPECT_EQ(model->index(1, 1).data().toString(), "ER-1 drum voice");
    EXPECT_EQ(model->index(1, 2).data().toString(),
              "pitch 16, decay 32, level 48, pan 64, Motion Seq Type smooth, low 64");
    for (QWidget* control : std::initializer_list<QWidget*>{
             w.filterBox, w.kindBox, w.list, w.groupBox, w.recallButton, w.renameButton,
             w.deleteButton, w.duplicateButton, w.importButton, w.exportButton, w.statusLine})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();

    // Typing in the list filters it, letter case ignored; the kind box narrows further.
    w.list->setFocus();
    QTest::keyClicks(w.list, "A");
    EXPECT_EQ(w.filterBox->text(), "A");
    EXPECT_EQ(listed(), (QStringList{"Bass line", "hat"}));
    w.kindBox->setCurrentIndex(w.kindBox->findText("ER-1 drum voice"));
    EXPECT_EQ(listed(), (QStringList{"hat"}));
    w.filterBox->clear();
    w.kindBox->setCurrentIndex(0);
    ASSERT_EQ(listed().size(), 3);

    // The drum groups come first for a drum patch; Return recalls into the chosen one.
    ASSERT_TRUE(w.Select({"hat"}));
    EXPECT_EQ(groupsOffered().mid(0, 5), (QStringList{"ER-1 Close Hihat", "ER-1 Open Hihat",
                                                      "ER-1 Clap", "ER-1 Crash", "EA-1 Part 1"}));
    w.groupBox->setCurrentIndex(1);
    const int steps = form->History().Stack().count();
    bus->clearSent();
    w.list->setFocus();
    QTest::keyClick(w.list, Qt::Key_Return);
    EXPECT_EQ(captionsOf("er1oh"), (QStringList{"16", "32", "48", "64", "smooth", "64"}));
    EXPECT_EQ(sentSequences().size(), 6u);
    EXPECT_EQ(form->History().Stack().count(), steps + 1);
    EXPECT_EQ(form->LibraryStatus->text(), "Recalled \"hat\" into ER-1 Open Hihat.");
    EXPECT_TRUE(errors.isEmpty());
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
    EXPECT_EQ(libraryBytes(), "; kept\r\n[patch]\r\nHat 909=102030400140\r\n"
                              "Bass line=190000007F000040640040404000194B00\r\n"
                              "voice=024B4B0000407F400040\r\n[other]\r\nhat=1\r\n");
    EXPECT_EQ(w.CurrentName(), "Hat 909");
    ASSERT_TRUE(HandleEventsUntil([&] { return names().contains("Hat 909"); }, 2s));
    EXPECT_EQ(names(), (QStringList{"Bass line", "Hat 909", "voice"}));

    // A rename onto another name (case ignored) asks; No changes nothing.
    answer = false;
    w.RenameCurrent("VOICE");
    EXPECT_EQ(questions, QStringList{"VOICE already exists. Do you want to overwrite?"});
    EXPECT_EQ(listed(), (QStringList{"Bass line", "Hat 909", "voice"}));

    // Delete asks, naming how many.
    answer = true;
    ASSERT_TRUE(w.Select({"Hat 909", "voice"}));
    w.list->setFocus();
    QTest::keyClick(w.list, Qt::Key_Delete);
    EXPECT_EQ(questions.last(), "Delete 2 patches?");
    EXPECT_EQ(libraryBytes(), "; kept\r\n[patch]\r\nBass line=190000007F000040640040404000194B00"
                              "\r\n[other]\r\nhat=1\r\n");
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
    ASSERT_TRUE(WindowSupport::WriteLibraryFile(
        other, "[patch]\nHAT=00007F000000\nnew=0102\nbad=XYZ\n=01\n"));
    libraryQuestions.file = other;
    libraryQuestions.answer = {Clash::KeepBoth, false, false};
    QTest::mouseClick(w.importButton, Qt::LeftButton);
    EXPECT_EQ(libraryQuestions.clashes, QStringList{"HAT"});
    EXPECT_EQ(libraryBytes(), "; kept\r\n[patch]\r\nhat=102030400140\r\n"
                              "Bass line=190000007F000040640040404000194B00\r\n"
                              "voice=024B4B0000407F400040\r\nHAT 2=00007F000000\r\nnew=0102\r\n"
                              "[other]\r\nhat=1\r\n");
    ASSERT_EQ(libraryQuestions.chosenForExport, std::vector<bool>{false});
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains("bad: an odd number of digits"))
        << prompts.questions[0].toStdString();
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
    EXPECT_EQ(shared.readAll(), "[patch]\nvoice=024B4B0000407F400040\nnew=0102\n");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LibraryWindowTest, AnotherProgramsChangeReachesTheListsButWaitsForAnOpenQuestion) {
    LibraryWindow& w = open();
    // Another program stores a patch (the file is replaced, as a store replaces it).
    ASSERT_TRUE(WindowSupport::WriteLibraryFile(libraryPath(), withPatch("pad")));
    EXPECT_TRUE(HandleEventsUntil([&] { return listed().contains("pad"); }, 2s));
    EXPECT_TRUE(HandleEventsUntil([&] { return names().contains("pad"); }, 2s));

    // A change made while the delete question is open shows only after the answer.
    bool listedDuringQuestion = true;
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
    EXPECT_FALSE(listed().contains("pad"));
}

TEST_F(LibraryWindowTest, AReadOnlyLibraryGivesAnErrorAndTheListStays) {
    LibraryWindow& w = open();
    WriteProtection protection(libraryPath());
    if (!protection.Active())
        GTEST_SKIP() << "cannot make the file unwritable here";
    ASSERT_TRUE(w.Select({"hat"}));
    w.DeleteSelected();
    w.RenameCurrent("x");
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
}

} // namespace
