#pragma once

#include <QString>

// Decides which folder holds the patch library. An installed program (one under the install
// prefix it was built for, or in a system folder such as /usr or /opt) keeps it in the user's
// data folder, even when it could write beside itself (run as root). A copy run from elsewhere (a
// build folder, a USB stick) uses its own folder when a library is already there or the folder
// takes new files, and the data folder otherwise, so a store never fails only because of where
// the program is.
class LibraryLocation {
public:
    static constexpr const char* FileName = "morvish.lib";

    enum class Why { ExistingLibrary, WritableProgramFolder, DataFolder, InstalledProgram };
    struct Choice {
        QString folder; // without a trailing separator
        Why why;
    };

    // The choice for a program in `programFolder`. With `createDataFolder`, a chosen data
    // folder is created when missing (a failure shows later as the library's write error).
    // `installPrefix` defaults to the prefix the program was built for.
    static Choice Choose(const QString& programFolder, bool createDataFolder = true,
                         const QString& installPrefix = InstallPrefix());

    // Whether a program in `programFolder` is an installed one: under `installPrefix` or a
    // system folder.
    static bool IsInstalledFolder(const QString& programFolder, const QString& installPrefix);
    static QString InstallPrefix();
    static QString Folder(const QString& programFolder) { return Choose(programFolder).folder; }

    // The user's data folder for the program (QStandardPaths::AppDataLocation).
    static QString DataFolder();

    // Whether a new file can be created in `folder`, found by creating and removing one:
    // permission bits do not tell for root, nor for immutable folders or read-only mounts.
    static bool CanCreateFilesIn(const QString& folder);
};
