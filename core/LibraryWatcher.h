#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells when the library file changed on disk: a store of another program, a text editor, an
// edit of this one. The folder is watched as well as the file, since a write that replaces the
// file through a temporary one ends the watch of the old file. The file is read again only when
// its size or time changed, and `changed` is raised only when its bytes did. While a question
// box is open (Hold), a change waits and is looked at once the last hold ends.
class LibraryWatcher : public QObject {
    Q_OBJECT
public:
    // How long a burst of notices is gathered before the file is looked at.
    static constexpr int SettleMs = 100;

    explicit LibraryWatcher(const QString& path, QObject* parent = nullptr);

    QString path() const { return path_; }
    // The bytes last read (empty when the file is missing).
    const QByteArray& bytes() const { return bytes_; }

    // Looks at the file now; raises `changed` when its bytes differ from those last read. Without
    // `force` the file is read only when its size or time differ; an edit of this program forces
    // the read, since a write of the same size can keep the time within its resolution.
    void checkNow(bool force = false);

    class Hold {
    public:
        explicit Hold(LibraryWatcher* watcher) : watcher_(watcher) {
            if (watcher_)
                ++watcher_->holds_;
        }
        ~Hold() {
            if (watcher_ && --watcher_->holds_ == 0 && watcher_->pending_)
                watcher_->settle_.start(0);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        LibraryWatcher* watcher_;
    };

signals:
    void changed(const QByteArray& bytes);

private:
    void noticed();
    void watchFile();

    QString path_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QByteArray bytes_;
    qint64 size_ = -1;
    QDateTime modified_;
    int holds_ = 0;
    bool pending_ = false;
};
