#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One change of the library file as a step of the undo history: the file's bytes before and
// after it. Undo writes the bytes from before back, redo those after, each under the library's
// lock. When another program changed the file in between, the step's own lines are changed in
// the file as it is now, so that change is kept; where the two changes meet (the same lines, or
// a name both of them give a patch), the step is refused and nothing is written.
class LibraryStep {
public:
    // Why a step was refused: "%1" is the step's text.
    static constexpr const char* ChangedSince =
        "The library file has changed since \"%1\" (another copy of the program or another "
        "program wrote to it) where the step would change it, so the step was not %2: that "
        "change is kept, and the step is taken off the undo history";

    LibraryStep(QString path, QString text, QByteArray before, QByteArray after);

    const QString& Text() const { return text_; }

    // The change from `from` to `to` made to `now`: the lines that differ between the two, put
    // in place of the same lines in `now`, found there once beside a neighbour line they had
    // (both neighbours, where lines are only inserted).
    // Nothing when they are not found so, or when the result would hold a patch name twice.
    static std::optional<QByteArray> Reapplied(const QByteArray& from, const QByteArray& to,
                                               const QByteArray& now);
    // Throw EMorvishError (ChangedSince) when the step cannot be made to the file as it is, and
    // as LibraryStore::Edit does when it cannot be written.
    void Undo() const;
    void Redo() const;

private:
    void put(const QByteArray& from, const QByteArray& to, const char* done) const;

    QString path_;
    QString text_;
    QByteArray before_;
    QByteArray after_;
};
