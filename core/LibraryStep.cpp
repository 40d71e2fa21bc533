#include "LibraryStep.h"

#include "core/Errors.h"
#include "core/LibraryStore.h"
#include "core/PatchLibrary.h"

#include <QByteArrayList>

#include <utility>

namespace {

// The lines of a file, each with its line break.
QByteArrayList linesOf(const QByteArray& bytes) {
    QByteArrayList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines.append(bytes.mid(start, end - start));
        start = end;
    }
    return lines;
}

} // namespace

std::optional<QByteArray> LibraryStep::Reapplied(const QByteArray& from, const QByteArray& to,
                                                 const QByteArray& now) {
    const QByteArrayList a = linesOf(from);
    const QByteArrayList b = linesOf(to);
    const QByteArrayList c = linesOf(now);
    // The one stretch of lines that differs: from[prefix, a.size() - suffix) becomes
    // to[prefix, b.size() - suffix).
    qsizetype prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const QByteArrayList old = a.mid(prefix, a.size() - prefix - suffix);
    const QByteArrayList replacement = b.mid(prefix, b.size() - prefix - suffix);
    const bool first = prefix == 0;
    const bool last = suffix == 0;
    qsizetype found = -1;
    for (qsizetype at = 0; at + old.size() <= c.size(); ++at) {
        const qsizetype after = at + old.size();
        const bool before = first ? at == 0 : at > 0 && c[at - 1] == a[prefix - 1];
        const bool behind =
            last ? after == c.size() : after < c.size() && c[after] == a[a.size() - suffix];
        // Lines to replace are found by themselves and one neighbour (the other may have been
        // changed: a patch added behind them); a place to insert at needs both.
        if (!(old.isEmpty() ? before && behind : before || behind))
            continue;
        if (c.mid(at, old.size()) != old)
            continue;
        if (found >= 0)
            return std::nullopt; // found twice: which one is meant cannot be told
        found = at;
    }
    if (found < 0)
        return std::nullopt;
    QByteArray result;
    for (qsizetype i = 0; i < found; ++i)
        result += c[i];
    for (const QByteArray& line : replacement)
        result += line;
    for (qsizetype i = found + old.size(); i < c.size(); ++i)
        result += c[i];
    // The step adds or removes so many patches; a name given twice would make one of them less.
    const auto count = [](const QByteArray& bytes) {
        return qsizetype(PatchLibrary::Read(bytes).size());
    };
    if (count(result) != count(now) + count(to) - count(from))
        return std::nullopt;
    return result;
}

LibraryStep::LibraryStep(QString path, QString text, QByteArray before, QByteArray after)
    : path_(std::move(path)), text_(std::move(text)), before_(std::move(before)),
      after_(std::move(after)) {}

void LibraryStep::Undo() const {
    put(after_, before_, "undone");
}

void LibraryStep::Redo() const {
    put(before_, after_, "redone");
}

void LibraryStep::put(const QByteArray& from, const QByteArray& to, const char* done) const {
    LibraryStore::Edit(path_, [&](const QByteArray& bytes) {
        if (bytes == from)
            return to; // as it was, byte for byte
        if (std::optional<QByteArray> merged = Reapplied(from, to, bytes))
            return *merged;
        throw EMorvishError(
            QString::fromLatin1(ChangedSince).arg(text_, QLatin1String(done)).toStdString());
    });
}
