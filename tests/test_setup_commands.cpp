#include "core/SetupFile.h"
#include "core/StoredSettings.h"
#include "session/SetupCommands.h"
#include "support/RecordingPrompts.h"
#include "support/WriteProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Answer = Prompts::SaveAnswer;

class SetupCommandsTest : public testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QString saved(const QString& name, int entry0) const {
        Sound sound = Sound::Layout();
        sound[0] = entry0;
        SetupFile::Save(path(name), sound);
        return QFileInfo(path(name)).absoluteFilePath();
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("conf"));
    }

    QTemporaryDir dir;
    ParameterModel model;
    SetupState setup{model};
    RecordingPrompts prompts;
    std::vector<std::string> hooks; // the hooks called, in order
    SetupCommands commands{
        setup,
        prompts,
        {[this] { hooks.push_back("before"); }, [this] { hooks.push_back("file"); },
         [this] { hooks.push_back("opened"); }, [this] { hooks.push_back("recent"); }}};
};

// New over a modified setup, by the answer to "Save changes to a.morvish?": whether New went
// on, and what became of the file.
TEST_F(SetupCommandsTest, NewAsksAboutUnsavedChangesAndGoesOnOnlyWhenTheyAreSafe) {
    const struct {
        Answer answer;
        bool readOnly; // the save fails
        bool goesOn;
        int fileEntry0; // what a.morvish holds afterwards
        int errors;
    } cases[] = {
        {Answer::Save, false, true, 7, 0},
        {Answer::Discard, false, true, 2, 0},
        {Answer::Cancel, false, false, 2, 0},
        {Answer::Save, true, false, 2, 1}, // its error box, and the edit stays
    };
    QDir(dir.path()).mkdir(QStringLiteral("a"));
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer) * 10 + c.readOnly);
        const QString file = saved(QStringLiteral("a/a.morvish"), 2);
        prompts.saveQuestions.clear();
        prompts.errors.clear();
        prompts.saveAnswer = c.answer;
        commands.OpenFile(file);
        model.set(0, 7, ChangeOrigin::User);
        ASSERT_TRUE(setup.Modified());
        {
            std::unique_ptr<WriteProtection> protection;
            if (c.readOnly) {
                protection = std::make_unique<WriteProtection>(path(QStringLiteral("a")));
                if (!protection->Active())
                    GTEST_SKIP() << "no write protection here";
            }
            commands.New();
        }
        EXPECT_EQ(prompts.saveQuestions, QStringList{QStringLiteral("Save changes to a.morvish?")});
        EXPECT_EQ(setup.Path().isEmpty(), c.goesOn);
        EXPECT_EQ(SetupFile::Read(file)[0], c.fileEntry0);
        EXPECT_EQ(prompts.errors.size(), c.errors);
        prompts.saveAnswer = Answer::Discard;
        commands.New();
    }
}

// What the file chooser is offered, and a cancelled chooser changes nothing.
TEST_F(SetupCommandsTest, TheChooserStartsAtTheFileInUseAndACancelChangesNothing) {
    EXPECT_FALSE(commands.SaveAs());
    EXPECT_FALSE(commands.Save()); // no file in use: Save is Save As
    commands.Open();
    const QString file = saved(QStringLiteral("b.morvish"), 4);
    prompts.chosenFile = file;
    commands.Open();
    EXPECT_TRUE(commands.SaveAs());
    ASSERT_EQ(prompts.fileChoices.size(), 5u);
    const std::pair<bool, QString> offered[] = {{true, QStringLiteral("untitled.morvish")},
                                                {true, QStringLiteral("untitled.morvish")},
                                                {false, QString()},
                                                {false, QString()},
                                                {true, file}};
    for (std::size_t i = 0; i < std::size(offered); ++i) {
        EXPECT_EQ(prompts.fileChoices[i].forSaving, offered[i].first) << i;
        EXPECT_EQ(prompts.fileChoices[i].suggested, offered[i].second) << i;
    }
    EXPECT_EQ(model.value(0), 4);
    EXPECT_EQ(setup.Path(), file);

    // An open ends the edit in progress first and sends the opened sound last.
    hooks.clear();
    commands.OpenFile(file);
    EXPECT_EQ(hooks, (std::vector<std::string>{"before", "file", "recent", "opened"}));
    hooks.clear();
    EXPECT_TRUE(commands.Save());
    EXPECT_EQ(hooks, (std::vector<std::string>{"before", "file", "recent"}));
}

// The recent list over a run of opens and saves: latest first, each once, at most eight, kept
// in the settings, and another copy's setups kept on it.
TEST_F(SetupCommandsTest, TheRecentListKeepsTheLatestEightInTheSettings) {
    auto store = std::make_unique<StoredSettings>();
    commands.UseStore(store.get());
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files.append(saved(QStringLiteral("s%1.morvish").arg(i), i));
    for (const QString& file : files)
        commands.OpenFile(file);
    commands.OpenFile(files[4]);
    const QStringList expected = {files[4], files[9], files[8], files[7],
                                  files[6], files[5], files[3], files[2]};
    EXPECT_EQ(commands.Recent(), expected);
    ASSERT_EQ(store->Save(), QSettings::NoError);
    EXPECT_EQ(StoredSettings().ReadString("recentsetup1"), files[4]);
    EXPECT_EQ(StoredSettings().ReadString("recentsetup8"), files[2]);

    // Another copy saved a setup meanwhile: it stays on the list when this one saves its own.
    {
        StoredSettings other;
        other.WriteString("recentsetup1", files[0]);
        ASSERT_EQ(other.Save(), QSettings::NoError);
    }
    prompts.chosenFile = path(QStringLiteral("new.morvish"));
    ASSERT_TRUE(commands.SaveAs());
    EXPECT_EQ(commands.Recent().mid(0, 3),
              (QStringList{QFileInfo(prompts.chosenFile).absoluteFilePath(), files[0], files[9]}));

    // A recent setup no longer there is taken off with an error box, and nothing else changes.
    QFile::remove(files[9]);
    hooks.clear();
    commands.OpenRecent(files[9]);
    EXPECT_FALSE(commands.Recent().contains(files[9]));
    EXPECT_EQ(prompts.errors,
              QStringList{QStringLiteral("The setup %1 is no longer there; it is taken off the "
                                         "recent setups.")
                              .arg(SetupFile::ShownPath(files[9]))});
    EXPECT_TRUE(
        std::all_of(hooks.begin(), hooks.end(), [](auto& hook) { return hook == "recent"; }));
    EXPECT_EQ(setup.Path(), QFileInfo(prompts.chosenFile).absoluteFilePath());

    // Once the settings are written for the last time, the list changes no more of them.
    commands.UseStore(nullptr);
    commands.OpenFile(files[1]);
    EXPECT_EQ(commands.Recent().front(), files[1]);
    ASSERT_EQ(store->Save(), QSettings::NoError);
    EXPECT_NE(StoredSettings().ReadString("recentsetup1"), files[1]);
}

} // namespace
