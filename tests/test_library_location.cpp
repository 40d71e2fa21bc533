#include "core/LibraryLocation.h"

#include "support/WriteProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A program folder and a private data home for one case: XDG_DATA_HOME, or on Windows (which
// has no such variable) Qt's test folders.
class LibraryLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        program = root.filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(program));
        oldDataHome = qgetenv("XDG_DATA_HOME");
        hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toLocal8Bit());
#ifdef Q_OS_WIN
        QStandardPaths::setTestModeEnabled(true);
#endif
    }
    QString dataHome() const {
#ifdef Q_OS_WIN
        // The folder that holds the program's data folder.
        return QFileInfo(QDir::cleanPath(
                             QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)))
            .path();
#else
        return root.filePath(QStringLiteral("data"));
#endif
    }
    void TearDown() override {
#ifdef Q_OS_WIN
        QStandardPaths::setTestModeEnabled(false);
#endif
        if (hadDataHome)
            qputenv("XDG_DATA_HOME", oldDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    void putLibrary() const {
        QFile file(QDir(program).filePath(QLatin1String(LibraryLocation::FileName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[patch]\r\n");
    }

    QTemporaryDir root;
    QString program;
    QByteArray oldDataHome;
    bool hadDataHome = false;
};

TEST_F(LibraryLocationTest, WritableProgramFolderIsUsedAndTheProbeLeavesNothingBehind) {
    const auto choice = LibraryLocation::Choose(program);
    EXPECT_EQ(choice.folder, QDir::cleanPath(program));
    EXPECT_EQ(choice.why, LibraryLocation::Why::WritableProgramFolder);
    EXPECT_TRUE(
        QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QDir(root.filePath(QStringLiteral("data"))).exists());
}

TEST_F(LibraryLocationTest, ExistingLibraryInUnwritableFolderIsKept) {
    putLibrary();
    WriteProtection protection(program);
    if (!protection.Active())
        GTEST_SKIP() << "cannot make the folder unwritable here";
    const auto choice = LibraryLocation::Choose(program);
    EXPECT_EQ(choice.folder, QDir::cleanPath(program));
    EXPECT_EQ(choice.why, LibraryLocation::Why::ExistingLibrary);
}

TEST_F(LibraryLocationTest, UnwritableFolderWithoutLibraryFallsBackToTheCreatedDataFolder) {
    WriteProtection protection(program);
    if (!protection.Active())
        GTEST_SKIP() << "cannot make the folder unwritable here";
    EXPECT_FALSE(LibraryLocation::CanCreateFilesIn(program));

    // Asking without creating leaves the file system as it was.
    const auto peek = LibraryLocation::Choose(program, false);
    EXPECT_EQ(peek.why, LibraryLocation::Why::DataFolder);
    EXPECT_FALSE(QDir(peek.folder).exists());

    const auto choice = LibraryLocation::Choose(program);
    EXPECT_EQ(choice.why, LibraryLocation::Why::DataFolder);
    EXPECT_EQ(choice.folder,
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    EXPECT_TRUE(choice.folder.startsWith(dataHome() + '/')) << choice.folder.toStdString();
    EXPECT_TRUE(QDir(choice.folder).exists());
    EXPECT_TRUE(LibraryLocation::CanCreateFilesIn(choice.folder));
}

TEST_F(LibraryLocationTest, MissingProgramFolderFallsBackToTheDataFolder) {
    const auto choice = LibraryLocation::Choose(root.filePath(QStringLiteral("gone")));
    EXPECT_EQ(choice.why, LibraryLocation::Why::DataFolder);
    EXPECT_FALSE(QDir(root.filePath(QStringLiteral("gone"))).exists());
}

TEST_F(LibraryLocationTest, InstalledProgramsUseTheDataFolderEvenWhenTheirFolderTakesFiles) {
    using W = LibraryLocation::Why;
    // The writable temporary program folder stands for an install prefix where it is one; the
    // other rows only ask whether a folder counts as installed.
    const QString prefix = root.path();
    const struct {
        const char* what;
        QString folder;
        QString installPrefix;
        bool installed;
    } rows[] = {
        {"the prefix's bin folder", prefix + "/program", prefix, true},
        {"the prefix itself", prefix, prefix, true},
        {"a folder beside the prefix sharing its start", prefix + "-build", prefix, false},
        {"/usr/bin", "/usr/bin", "/usr/local", true},
        {"/usr/local/bin", "/usr/local/bin", "/opt/morvish", true},
        {"/opt", "/opt/morvish/bin", "/usr/local", true},
        {"a build folder", "/home/u/src/morvish/build", "/usr/local", false},
        {"a USB stick", "/media/u/STICK/morvish", "/usr/local", false},
        {"no prefix compiled in", "/home/u/morvish", "", false},
        {"a root prefix counts for nothing more", "/home/u/morvish", "/", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(LibraryLocation::IsInstalledFolder(r.folder, r.installPrefix), r.installed)
            << r.what;

    // Installed under the prefix: the data folder, though the program's folder takes files and
    // even holds a library (one left there by an older version run as root).
    putLibrary();
    const auto installed = LibraryLocation::Choose(program, true, prefix);
    EXPECT_EQ(installed.why, W::InstalledProgram);
    EXPECT_TRUE(installed.folder.startsWith(dataHome() + '/'));
    // The same folder run as a portable copy keeps the library beside it.
    const auto portable = LibraryLocation::Choose(program, true, QStringLiteral("/usr/local"));
    EXPECT_EQ(portable.why, W::ExistingLibrary);
    EXPECT_EQ(portable.folder, QDir::cleanPath(program));
}

} // namespace
