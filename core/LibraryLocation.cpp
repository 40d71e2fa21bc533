#include "core/LibraryLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

LibraryLocation::Choice LibraryLocation::Choose(const QString& programFolder,
                                                bool createDataFolder) {
    const QString folder = QDir::cleanPath(programFolder);
    if (QFileInfo::exists(QDir(folder).filePath(QLatin1String(FileName))))
        return {folder, Why::ExistingLibrary};
    if (CanCreateFilesIn(folder))
        return {folder, Why::WritableProgramFolder};
    const QString data = DataFolder();
    if (createDataFolder)
        QDir().mkpath(data);
    return {data, Why::DataFolder};
}

QString LibraryLocation::DataFolder() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

bool LibraryLocation::CanCreateFilesIn(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".morvish-probe-XXXXXX")));
    // The file is removed again when `probe` goes out of scope.
    return probe.open();
}
