#include "LibraryStep.h"

#include "core/Errors.h"
#include "core/LibraryStore.h"

#include <utility>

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
        if (bytes != from)
            throw EMorvishError(
                QString::fromLatin1(ChangedSince).arg(text_, QLatin1String(done)).toStdString());
        return to;
    });
}
