#pragma once

#include "core/PatchLibrary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class IniFile;

// Stores one patch into the library file so that several programs can store into one file at
// once: each store holds a lock file beside the library ("<library>.lock") around its read,
// change and write, and a lock left by a program that died is taken over.
namespace LibraryStore {

inline constexpr const char* Section = "patch";
inline constexpr const char* LockSuffix = ".lock";
// How long a store waits for another program's store before giving up.
inline constexpr int LockWaitMs = 5000;

struct Result {
    bool stored = false;
    // The names the file held when the store read it, the stored one included once written.
    QStringList namesInFile;
};

// Writes the value that `value` gives at the moment of writing under `name`. When the file already
// holds the name (letter case ignored), `confirmOverwrite` is asked first, with the lock let go
// meanwhile so that other programs are not held up by an open question; a No stores nothing. Throws
// EMorvishError when the file cannot be written or another program keeps the library locked.
Result Store(IniFile& file, const QString& name, const std::function<QString()>& value,
             const std::function<bool()>& confirmOverwrite);

// The bytes of the library file before and after one change, as Edit read and wrote them.
struct Written {
    QByteArray before;
    QByteArray after;
};

// Changes the library at `path` in one write under its lock: `change` is given the bytes the
// file holds now (none when it is missing) and returns the new bytes. Nothing is written when
// they are the same. Throws as Store does; a failed write leaves the file as it was. An
// exception from `change` writes nothing and lets the lock go.
Written Edit(const QString& path, const std::function<QByteArray(const QByteArray& bytes)>& change);

// Adds `incoming` to the library at `path` as an import does (PatchLibrary::Merged). The names
// the file holds already are put to `ask` first, with no lock held; the write then applies the
// answers to the file as it is by then, and a clash that arose meanwhile keeps both patches, so
// nothing is lost. A Cancel writes nothing and returns `cancelled`. Throws as Edit does. The
// bytes before and after the write go to `written` when given.
PatchLibrary::MergeResult Merge(const QString& path,
                                const std::vector<PatchLibrary::Patch>& incoming,
                                const PatchLibrary::AskClash& ask, Written* written = nullptr);

} // namespace LibraryStore
