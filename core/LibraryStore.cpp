/*
 * Makes every change to a library file here a read, change and write under one lock file, so that
 * programs sharing the file do not overwrite each other's patches. Store writes a single entry and
 * Merge many, the latter through Edit, which swaps the whole content in one write. Questions to
 * the user are asked with the lock let go, so the file may change before the answer is applied.
 */
#include "LibraryStore.h"

#include "core/Errors.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>

#include <optional>
#include <utility>

namespace LibraryStore {

namespace {

constexpr const char* InUse =
    "The library %1 is being changed by another program; try the store again";

// Holds the library's lock while it lives. Where no lock file can be made (a folder that
// cannot be written), the store goes ahead without one and its write reports the folder.
class Lock {
public:
    explicit Lock(const QString& libraryPath) : lock_(libraryPath + QLatin1String(LockSuffix)) {
        take(libraryPath);
    }
    void release() { lock_.unlock(); }
    void take(const QString& libraryPath) {
        if (lock_.tryLock(LockWaitMs) || lock_.error() != QLockFile::LockFailedError)
            return;
        const QString path = QDir::toNativeSeparators(QFileInfo(libraryPath).absoluteFilePath());
        throw EMorvishError(QString::fromLatin1(InUse).arg(path).toStdString());
    }

private:
    QLockFile lock_;
};

bool containsIgnoringCase(const QStringList& names, const QString& name) {
    for (const QString& n : names)
        if (QString::compare(n, name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// The names are read once, before the question, and are not read again after it. A refusal returns
// them with `stored` false.
Result Store(IniFile& file, const QString& name, const std::function<QString()>& value,
             const std::function<bool()>& confirmOverwrite) {
    const QString section = QLatin1String(Section);
    Lock lock(file.FileName());
    Result result;
    result.namesInFile = file.ReadSection(section);
    if (containsIgnoringCase(result.namesInFile, name)) {
        lock.release();
        if (!confirmOverwrite())
            return result;
        lock.take(file.FileName());
    }
    // `value` is called only here, after the question and with the lock held, so it gives the
    // value as it is at the write, not as it was when the box opened.
    file.WriteString(section, name, value());
    result.stored = true;
    // Overwriting "Bass" as "bass" adds no second spelling to the list.
    if (!containsIgnoringCase(result.namesInFile, name))
        result.namesInFile.append(name);
    return result;
}

Written Edit(const QString& path,
             const std::function<QByteArray(const QByteArray& bytes)>& change) {
    Lock lock(path);
    QByteArray old;
    if (QFileInfo::exists(path)) {
        const auto bytes = IniFile::ReadBytes(path);
        if (!bytes)
            IniFile::ThrowUnableToWrite(path); // its other entries would be lost
        old = *bytes;
    }
    // The lock is held while `change` runs, so it must not wait for the user or edit the same
    // library again, which would find the lock taken.
    QByteArray updated = change(old);
    if (updated != old)
        IniFile::WriteBytes(path, updated);
    return {std::move(old), std::move(updated)};
}

PatchLibrary::MergeResult Merge(const QString& path,
                                const std::vector<PatchLibrary::Patch>& incoming,
                                const PatchLibrary::AskClash& ask, Written* written) {
    // The first pass only collects answers, keyed by the incoming name; its merged bytes are
    // thrown away. The second pass merges again from the bytes read under the lock, so what others
    // wrote during the questions is kept.
    QHash<QString, PatchLibrary::ClashAnswer> answers;
    const QByteArray now = IniFile::ReadBytes(path).value_or(QByteArray());
    const auto plan =
        PatchLibrary::Merged(now, incoming, [&](const QString& name, const QString& held) {
            const PatchLibrary::ClashAnswer answer = ask(name, held);
            answers.insert(name, answer);
            return answer;
        });
    if (plan.cancelled)
        return plan;
    PatchLibrary::MergeResult result;
    Written done = Edit(path, [&](const QByteArray& bytes) {
        result = PatchLibrary::Merged(bytes, incoming, [&](const QString& name, const QString&) {
            return answers.value(name, {PatchLibrary::Clash::KeepBoth, false, false});
        });
        return result.file;
    });
    // Left untouched after a cancel or a throw, so the caller sees bytes only for a merge that
    // went through.
    if (written)
        *written = std::move(done);
    return result;
}

} // namespace LibraryStore
