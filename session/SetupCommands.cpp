/*
 * Runs the file commands by putting the prompts, SetupState and the caller's hooks in order.
 * Commands that replace the setup go through AskToSaveChanges first and stop when it returns
 * false. Opening and saving end in openFile and saveTo, which deal with the file first and only
 * then run fileChanged and update the recent list, so a file that throws leaves the list as it
 * was. The list lives in recent_ and, while a store is set, is read from it before each edit and
 * written back after.
 */
#include "session/SetupCommands.h"

#include "core/SetupFile.h"
#include "core/StoredSettings.h"

#include <QFileInfo>

#include <exception>
#include <utility>

namespace {

// Keys count from 1, so index 0 is stored under the prefix followed by 1.
QByteArray recentKey(int index) {
    return QByteArray(StoredSettings::KeyRecentSetupPrefix) + QByteArray::number(index + 1);
}

void call(const std::function<void()>& hook) {
    if (hook)
        hook();
}

} // namespace

SetupCommands::SetupCommands(SetupState& setup, Prompts& prompts, Hooks hooks)
    : setup_(setup), prompts_(prompts), hooks_(std::move(hooks)) {}

bool SetupCommands::AskToSaveChanges() {
    if (!setup_.Modified())
        return true;
    const QString question =
        QString::fromLatin1(SaveChangesQuestion).arg(QFileInfo(setup_.Path()).fileName());
    switch (prompts_.AskSaveChanges(question)) {
    case Prompts::SaveAnswer::Save:
        try {
            // Modified() needs a file in use, so the path is not empty here. Unlike in Save, a
            // failure is shown instead of thrown, and false keeps the caller from replacing the
            // unsaved work.
            saveTo(setup_.Path());
            return true;
        } catch (const std::exception& error) {
            prompts_.Error(error);
            return false;
        }
    case Prompts::SaveAnswer::Discard:
        return true;
    case Prompts::SaveAnswer::Cancel:
        break;
    }
    return false;
}

void SetupCommands::New() {
    call(hooks_.beforeCommand);
    if (!AskToSaveChanges())
        return;
    setup_.New();
    call(hooks_.fileChanged);
}

void SetupCommands::Open() {
    call(hooks_.beforeCommand);
    if (!AskToSaveChanges())
        return;
    const QString suggested = setup_.Path().isEmpty() ? QString() : QFileInfo(setup_.Path()).path();
    const QString fileName = prompts_.ChooseSetupFile(false, suggested);
    if (!fileName.isEmpty())
        openFile(fileName);
}

void SetupCommands::OpenFile(const QString& fileName) {
    call(hooks_.beforeCommand);
    if (AskToSaveChanges())
        openFile(fileName);
}

void SetupCommands::openFile(const QString& fileName) {
    setup_.Open(fileName);
    call(hooks_.fileChanged);
    remember(setup_.Path());
    call(hooks_.opened);
}

void SetupCommands::OpenRecent(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) {
        forget(fileName);
        prompts_.Error(QString::fromLatin1(RecentMissing).arg(SetupFile::ShownPath(fileName)));
        return;
    }
    OpenFile(fileName);
}

bool SetupCommands::Save() {
    // SaveAs runs beforeCommand itself, so the hook is not called ahead of this branch.
    if (setup_.Path().isEmpty())
        return SaveAs();
    call(hooks_.beforeCommand);
    saveTo(setup_.Path());
    return true;
}

bool SetupCommands::SaveAs() {
    call(hooks_.beforeCommand);
    const QString suggested =
        setup_.Path().isEmpty()
            ? QStringLiteral("untitled.%1").arg(QLatin1String(SetupFile::Extension))
            : setup_.Path();
    const QString fileName = prompts_.ChooseSetupFile(true, suggested);
    if (fileName.isEmpty())
        return false;
    saveTo(fileName);
    return true;
}

void SetupCommands::saveTo(const QString& fileName) {
    setup_.Save(fileName);
    call(hooks_.fileChanged);
    remember(setup_.Path());
}

// ---------------------------------------------------------------- the recent list

void SetupCommands::UseStore(StoredSettings* store) {
    store_ = store;
    if (store_)
        readRecent();
}

void SetupCommands::readRecent() {
    recent_.clear();
    for (int i = 0; i < StoredSettings::RecentSetupCount; ++i) {
        const QString path = store_->ReadString(recentKey(i).constData());
        if (!path.isEmpty() && !recent_.contains(path))
            recent_.append(path);
    }
    // Writes the list back too, which closes gaps left by empty or repeated entries in the store.
    recentChanged();
}

void SetupCommands::takeStoredRecent() {
    // Another copy of the program may have changed the list since: its setups stay on it.
    if (!store_)
        return;
    store_->Save();
    readRecent();
}

void SetupCommands::remember(const QString& fileName) {
    takeStoredRecent();
    // Removing before prepending moves a known setup to the front instead of listing it twice:
    // opening c with a, b, c gives c, a, b.
    recent_.removeAll(fileName);
    recent_.prepend(fileName);
    while (recent_.size() > StoredSettings::RecentSetupCount)
        recent_.removeLast();
    recentChanged();
}

void SetupCommands::forget(const QString& fileName) {
    takeStoredRecent();
    recent_.removeAll(fileName);
    recentChanged();
}

void SetupCommands::recentChanged() {
    call(hooks_.recentChanged);
    if (!store_)
        return;
    // Slots past the end of the list are overwritten with an empty string, which readRecent skips;
    // otherwise an entry taken off could come back at the next read.
    for (int i = 0; i < StoredSettings::RecentSetupCount; ++i)
        store_->WriteString(recentKey(i).constData(), i < recent_.size() ? recent_[i] : QString());
}
