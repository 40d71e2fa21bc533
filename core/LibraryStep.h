#pragma once

#include <QByteArray>
#include <QString>

// One change of the library file as a step of the undo history: the file's bytes before and
// after it. Undo writes the bytes from before back, redo those after, each under the library's
// lock and only while the file holds what the other side left: a change another program made in
// between would otherwise be lost, so the step is refused and nothing is written.
class LibraryStep {
public:
    // Why a step was refused: "%1" is the step's text.
    static constexpr const char* ChangedSince =
        "The library file has changed since \"%1\" (another copy of the program or another "
        "program wrote to it), so the step was not %2: that change is kept, and the step is "
        "taken off the undo history";

    LibraryStep(QString path, QString text, QByteArray before, QByteArray after);

    const QString& Text() const { return text_; }
    // Throw EMorvishError (ChangedSince) when the file holds something else than the step left
    // there, and as LibraryStore::Edit does when it cannot be written.
    void Undo() const;
    void Redo() const;

private:
    void put(const QByteArray& from, const QByteArray& to, const char* done) const;

    QString path_;
    QString text_;
    QByteArray before_;
    QByteArray after_;
};
