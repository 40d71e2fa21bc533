/*
 * Follows one file by way of notices, a timer and a comparison with what was last read. Each
 * notice marks pending_ and starts the timer, whose end leads to checkNow. The folder's notices
 * also cover other files, such as the lock file LibraryStore puts beside the library, so size and
 * time are compared before the file is read.
 */
#include "LibraryWatcher.h"

#include "core/IniFile.h"

#include <QFileInfo>

LibraryWatcher::LibraryWatcher(const QString& path, QObject* parent)
    : QObject(parent), path_(path) {
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        // pending_ stays set here, since the last Hold to end starts the timer again only if it
        // is.
        if (holds_ > 0)
            return; // looked at when the hold ends
        pending_ = false;
        checkNow();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LibraryWatcher::noticed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LibraryWatcher::noticed);
    const QFileInfo info(path_);
    watcher_.addPath(info.absolutePath());
    watchFile();
    if (const auto bytes = IniFile::ReadBytes(path_))
        bytes_ = *bytes;
    size_ = info.exists() ? info.size() : -1;
    modified_ = info.lastModified();
}

void LibraryWatcher::noticed() {
    pending_ = true;
    settle_.start();
}

void LibraryWatcher::watchFile() {
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_))
        watcher_.addPath(path_);
}

void LibraryWatcher::checkNow(bool force) {
    if (holds_ > 0) {
        pending_ = true;
        return;
    }
    watchFile();
    const QFileInfo info(path_);
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime modified = info.lastModified();
    if (!force && size == size_ && modified == modified_)
        return;
    // Taken before the read: a write that falls between the two leaves an older size or time here,
    // so the next check reads again.
    size_ = size;
    modified_ = modified;
    const QByteArray bytes = IniFile::ReadBytes(path_).value_or(QByteArray());
    if (bytes == bytes_)
        return;
    bytes_ = bytes;
    emit changed(bytes_);
}
