#pragma once

#include <QString>

// Decides which folder holds the patch library. The program's own folder is used when a
// library is already there or the folder takes new files; otherwise (an installed program in a
// system folder, a read-only medium) the user's data folder for the program is used, so a
// store never fails only because of where the program was installed.
class LibraryLocation {
public:
    static constexpr const char* FileName = "morvish.lib";

    enum class Why { ExistingLibrary, WritableProgramFolder, DataFolder };
    struct Choice {
        QString folder; // without a trailing separator
        Why why;
    };

    // The choice for a program in `programFolder`. With `createDataFolder`, a chosen data
    // folder is created when missing (a failure shows later as the library's write error).
    static Choice Choose(const QString& programFolder, bool createDataFolder = true);
    static QString Folder(const QString& programFolder) { return Choose(programFolder).folder; }

    // The user's data folder for the program (QStandardPaths::AppDataLocation).
    static QString DataFolder();

    // Whether a new file can be created in `folder`, found by creating and removing one:
    // permission bits do not tell for root, nor for immutable folders or read-only mounts.
    static bool CanCreateFilesIn(const QString& folder);
};
