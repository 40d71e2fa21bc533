#pragma once

#include "core/AskingWindow.h"

#include <QString>

#include <exception>

// The boxes the program puts before the user: its error box and its questions. The window
// shows real boxes; tests hand it one that records them. The boxes open over the asking window.
class Prompts : public AskingWindow {
public:
    virtual ~Prompts() = default;

    // Shows an error as the error box shows it: with a full stop added when the code of the
    // text's last character is above that of the full stop.
    void Error(const QString& message) { ShowError(WithFullStop(message)); }
    void Error(const std::exception& error) { Error(QString::fromUtf8(error.what())); }

    // A modal question. Kind 1: a warning with Yes and No, true for Yes. Any other kind: an
    // information box with OK, true once it is closed with OK.
    virtual bool AskUser(const QString& text, int kind) = 0;

    enum class SaveAnswer { Save, Discard, Cancel };
    // A modal question about unsaved changes, answered Save, Discard or Cancel.
    virtual SaveAnswer AskSaveChanges(const QString& text) = 0;

    // The file chooser for setups: for opening an existing file, or for saving, starting at
    // `suggested`. An empty name when the user cancels.
    virtual QString ChooseSetupFile(bool forSaving, const QString& suggested) = 0;

    static QString WithFullStop(const QString& message) {
        if (!message.isEmpty() && message.back().unicode() > u'.')
            return message + QLatin1Char('.');
        return message;
    }

protected:
    // The error box for a text that already carries its full stop.
    virtual void ShowError(const QString& shownText) = 0;
};
