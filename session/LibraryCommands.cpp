#include "session/LibraryCommands.h"

#include "core/Errors.h"
#include "core/GroupCommands.h"
#include "core/IniFile.h"
#include "core/LibraryStore.h"
#include "core/LibraryWatcher.h"
#include "core/ParameterModel.h"
#include "core/PatchString.h"
#include "session/Transmitter.h"

#include <exception>
#include <utility>

LibraryCommands::LibraryCommands(ParameterModel& model, Transmitter& sender, Prompts& prompts,
                                 Hooks hooks)
    : model_(model), sender_(sender), prompts_(prompts), hooks_(std::move(hooks)) {}

void LibraryCommands::Use(IniFile& file, LibraryWatcher& watcher) {
    file_ = &file;
    watcher_ = &watcher;
}

bool LibraryCommands::Store(const QString& name, int group) {
    if (hooks_.takeNames)
        hooks_.takeNames();
    if (const QString problem = PatchNameProblem(name); !problem.isEmpty())
        throw EMorvishError(problem.toStdString());

    // The values as they stand when the store writes: the instruments may move fields while
    // the overwrite question is open.
    auto patch = [this, group] { return GroupCommands::PatchOf(model_, group); };
    // The question goes by what the file holds now: another instance may have stored the
    // name since this one read its list.
    const LibraryStore::Result result = LibraryStore::Store(*file_, name, patch, [&] {
        // A change of the file while the question is open is taken in after it.
        const LibraryWatcher::Hold hold(watcher_);
        return prompts_.AskUser(name + QLatin1String(OverwriteQuestion), 1);
    });
    // The list shows what the file holds now: the stored name and whatever another instance
    // stored meanwhile.
    watcher_->checkNow(true);
    return result.stored;
}

bool LibraryCommands::Recall(const QString& name, int group) {
    if (name.isEmpty())
        return false; // no entry picked: nothing is found
    const QString value = file_->ReadString(QLatin1String(LibraryStore::Section), name, QString());
    sender_.Run([&] { GroupCommands::Recall(model_, group, value); });
    if (!value.isEmpty() && hooks_.recalled)
        hooks_.recalled(name);
    return !value.isEmpty();
}

void LibraryCommands::StoreNamed(const QString& name, int group) {
    if (name.isEmpty()) {
        say(QLatin1String(TypeNameToStore));
        return;
    }
    bool stored = false;
    try {
        stored = Store(name, group);
    } catch (const std::exception& error) {
        // The status line says so too, or it would go on with the last recall's text.
        say(Prompts::WithFullStop(QStringLiteral("\"%1\" was not stored: %2")
                                      .arg(name, QString::fromUtf8(error.what()))));
        throw;
    }
    say(stored ? QStringLiteral("Stored \"%1\" from %2.").arg(name, caption(group))
               : QStringLiteral("\"%1\" was not stored.").arg(name));
}

void LibraryCommands::RecallNamed(const QString& name, int group) {
    bool found = false;
    {
        const ParameterModel::Transaction step(
            model_, QStringLiteral("Recall %1 into %2").arg(name, caption(group)));
        found = Recall(name, group);
    }
    say(found ? QStringLiteral("Recalled \"%1\" into %2.").arg(name, caption(group))
              : QStringLiteral("The library holds no patch \"%1\".").arg(name));
}

void LibraryCommands::RecallPicked(const QString& picked, int group) {
    if (picked.isEmpty())
        say(QLatin1String(PickNameToRecall));
    else
        RecallNamed(picked, group);
}

PatchLibrary::MergeResult
LibraryCommands::StoreRound(const std::vector<PatchLibrary::Patch>& patches,
                            LibraryQuestions& questions) {
    if (hooks_.takeNames)
        hooks_.takeNames();
    for (const PatchLibrary::Patch& patch : patches)
        if (const QString problem = PatchNameProblem(patch.name); !problem.isEmpty())
            throw EMorvishError(problem.toStdString());
    PatchLibrary::MergeResult result =
        LibraryStore::Merge(watcher_->path(), patches, [&](const QString&, const QString& held) {
            const LibraryWatcher::Hold hold(watcher_);
            return questions.AskClash(held, QString());
        });
    watcher_->checkNow(true);
    return result;
}

void LibraryCommands::say(const QString& text) {
    if (hooks_.said)
        hooks_.said(text);
}

QString LibraryCommands::caption(int group) const {
    return model_.groupDef(group).captionText();
}
