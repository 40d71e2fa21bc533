/*
 * Picks the library's folder by testing the program's folder in a fixed order: installed place,
 * library already present, room for new files, and last the user's data folder. Path tests compare
 * cleaned text, while the test for new files tries the disk itself.
 */
#include "core/LibraryLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// Folders whose programs were put there by a package or an administrator.
constexpr const char* SystemFolders[] = {"/usr", "/bin", "/sbin", "/lib", "/opt", "/snap"};

// `folder` must already be cleaned, as just the root is cleaned here. The added '/' keeps
// "/usrlocal" from counting as inside "/usr".
bool IsInside(const QString& folder, const QString& root) {
    const QString r = QDir::cleanPath(root);
    // An empty root holds nothing, so a build without an install prefix is judged by the system
    // folders alone.
    if (r.isEmpty())
        return false;
    return folder == r ||
           folder.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/'));
}

} // namespace

QString LibraryLocation::InstallPrefix() {
#ifdef MORVISH_INSTALL_PREFIX
    return QStringLiteral(MORVISH_INSTALL_PREFIX);
#else
    return {};
#endif
}

bool LibraryLocation::IsInstalledFolder(const QString& programFolder,
                                        const QString& installPrefix) {
    const QString folder = QDir::cleanPath(programFolder);
    // A prefix of "/" would make every absolute folder an installed one, so it is passed over.
    if (IsInside(folder, installPrefix) && installPrefix != QLatin1String("/"))
        return true;
    for (const char* system : SystemFolders)
        if (IsInside(folder, QLatin1String(system)))
            return true;
    return false;
}

LibraryLocation::Choice LibraryLocation::Choose(const QString& programFolder, bool createDataFolder,
                                                const QString& installPrefix) {
    const QString folder = QDir::cleanPath(programFolder);
    auto data = [createDataFolder](Why why) {
        const QString path = DataFolder();
        if (createDataFolder)
            QDir().mkpath(path);
        return Choice{path, why};
    };
    // Comes before the disk tests, so a library lying beside an installed program is not picked
    // up.
    if (IsInstalledFolder(folder, installPrefix))
        return data(Why::InstalledProgram);
    // Needs no write access: a read-only folder that already has a library is still chosen.
    if (QFileInfo::exists(QDir(folder).filePath(QLatin1String(FileName))))
        return {folder, Why::ExistingLibrary};
    if (CanCreateFilesIn(folder))
        return {folder, Why::WritableProgramFolder};
    return data(Why::DataFolder);
}

QString LibraryLocation::DataFolder() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

bool LibraryLocation::CanCreateFilesIn(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The X's are replaced to form an unused name, so the probe does not touch an existing file.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".morvish-probe-XXXXXX")));
    // The file is removed again when `probe` goes out of scope.
    return probe.open();
}
