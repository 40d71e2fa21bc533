#pragma once

#include "core/Prompts.h"
#include "session/SetupState.h"

#include <QString>
#include <QStringList>

#include <functional>

class StoredSettings;

// The File menu's commands over the setup in use, and the list of setups opened or saved last.
// New, Open and a recent setup first ask about unsaved changes (Save, Discard or Cancel);
// Save and Save As return whether the file was written. The questions and the file chooser are
// the prompts'; a file that cannot be read or written throws as SetupState does, and nothing
// changes then.
class SetupCommands {
public:
    struct Hooks {
        // Before every command but a recent setup found missing: ends an edit still open.
        std::function<void()> beforeCommand;
        // The file in use changed (opened, saved under a name, or none after New).
        std::function<void()> fileChanged;
        // After a setup was opened: sends its sound to the instruments.
        std::function<void()> opened;
        // The recent list changed.
        std::function<void()> recentChanged;
    };

    static constexpr const char* SaveChangesQuestion = "Save changes to %1?";
    static constexpr const char* RecentMissing =
        "The setup %1 is no longer there; it is taken off the recent setups";

    SetupCommands(SetupState& setup, Prompts& prompts, Hooks hooks);

    void New();
    // Asks for a file to open, starting in the folder of the file in use.
    void Open();
    void OpenFile(const QString& fileName);
    // A file no longer there is taken off the list, with an error box.
    void OpenRecent(const QString& fileName);
    bool Save();
    bool SaveAs();
    // Whether the work may go on: nothing unsaved, saved, or discarded. A failed save shows its
    // error box and stops it.
    bool AskToSaveChanges();

    // The setups opened or saved last, latest first, at most StoredSettings::RecentSetupCount.
    const QStringList& Recent() const { return recent_; }
    // Reads the list from `store` and keeps it there from now on; null keeps it nowhere (the
    // settings have been written for the last time).
    void UseStore(StoredSettings* store);

private:
    void saveTo(const QString& fileName);
    void openFile(const QString& fileName);
    void readRecent();
    void takeStoredRecent();
    void remember(const QString& fileName);
    void forget(const QString& fileName);
    void recentChanged();

    SetupState& setup_;
    Prompts& prompts_;
    Hooks hooks_;
    StoredSettings* store_ = nullptr;
    QStringList recent_;
};
