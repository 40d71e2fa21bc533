#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

// Makes a file or folder unwritable until destroyed. Root ignores permission bits, so as root
// the immutable attribute (chattr +i) stands in for them: it refuses writes, renames and new
// files even to root. On Windows only a file can be protected: a folder's read-only attribute
// does not stop new files in it. Active() tells whether the protection could be applied.
class WriteProtection {
public:
    explicit WriteProtection(const QString& path) : path_(path) {
#ifdef Q_OS_WIN
        if (QFileInfo(path).isDir())
            return;
#endif
        if (IsRoot()) {
            immutable_ = true;
            active_ = SetImmutable(true);
        } else {
            permissions_ = QFile::permissions(path);
            const auto writeBits =
                QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
            active_ = QFile::setPermissions(path, permissions_ & ~writeBits);
        }
    }
    ~WriteProtection() {
        if (!active_)
            return;
        if (immutable_)
            SetImmutable(false);
        else
            QFile::setPermissions(path_, permissions_);
    }
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;
    bool Active() const {
        return active_;
    }

private:
    static bool IsRoot() {
#ifdef __linux__
        return ::geteuid() == 0;
#else
        return false;
#endif
    }

    bool SetImmutable(bool on) {
#ifdef __linux__
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
#else
        (void)on;
        return false;
#endif
    }

    QString path_;
    bool immutable_ = false;
    bool active_ = false;
    QFile::Permissions permissions_;
};
