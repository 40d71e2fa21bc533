#pragma once

#include "core/LibraryQuestions.h"
#include "core/PatchLibrary.h"
#include "core/Prompts.h"

#include <QString>

#include <functional>
#include <vector>

class IniFile;
class LibraryWatcher;
class ParameterModel;
class Transmitter;

// Store and recall of one group's patch by name in the library file, a round of patches
// stored at once, and the library's status line: what the last store or recall did. A recall
// is a program command (sent as it is set) and one step.
class LibraryCommands {
public:
    static constexpr const char* OverwriteQuestion = " already exists. Do you want to overwrite?";
    static constexpr const char* TypeNameToStore = "Type a name to store.";
    static constexpr const char* PickNameToRecall = "Pick a name from the list to recall it.";

    struct Hooks {
        // Before the library's names are used: a list still being read is taken in.
        std::function<void()> takeNames;
        // The status line's new text.
        std::function<void(const QString& text)> said;
        // A patch was recalled by that name (none when not set).
        std::function<void(const QString& name)> recalled = {};
    };

    LibraryCommands(ParameterModel& model, Transmitter& sender, Prompts& prompts, Hooks hooks);
    // The library file and its watcher; neither is used before.
    void Use(IniFile& file, LibraryWatcher& watcher);

    // Whether the patch was written (a No to the overwrite question writes nothing). Throws
    // for a name that cannot be a patch's and for a file that cannot be written.
    bool Store(const QString& name, int group);
    // Whether the file held a value under the name; an empty name finds nothing.
    bool Recall(const QString& name, int group);
    // As Store, and says what became of it; an empty name is only told to be typed.
    void StoreNamed(const QString& name, int group);
    // As Recall, as one step "Recall <name> into <group>", and says what became of it.
    void RecallNamed(const QString& name, int group);
    // The recall button: `picked` is the name picked from the list, empty when none is.
    void RecallPicked(const QString& picked, int group);
    // Adds the patches to the library as an import does; a clash asks `questions`.
    PatchLibrary::MergeResult StoreRound(const std::vector<PatchLibrary::Patch>& patches,
                                         LibraryQuestions& questions);

private:
    void say(const QString& text);
    QString caption(int group) const;

    ParameterModel& model_;
    Transmitter& sender_;
    Prompts& prompts_;
    Hooks hooks_;
    IniFile* file_ = nullptr;
    LibraryWatcher* watcher_ = nullptr;
};
