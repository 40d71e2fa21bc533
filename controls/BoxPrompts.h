#pragma once

#include "core/Prompts.h"

class QWidget;

// The window a box opens over: the asking window, else the active one.
QWidget* BoxParent(const AskingWindow& asking);

// The program's real boxes, over the asking window: the error box titled with the program's
// name, the overwrite warning, the information box, the question about unsaved changes and the
// file chooser for setups.
class BoxPrompts : public Prompts {
public:
    bool AskUser(const QString& text, int kind) override;
    SaveAnswer AskSaveChanges(const QString& text) override;
    QString ChooseSetupFile(bool forSaving, const QString& suggested) override;

protected:
    void ShowError(const QString& shownText) override;
};
