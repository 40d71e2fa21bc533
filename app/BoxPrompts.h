#pragma once

#include "core/Prompts.h"

// The program's real boxes, over the active window: the error box titled with the program's
// name, the overwrite warning and the information box.
class BoxPrompts : public Prompts {
public:
    bool AskUser(const QString& text, int kind) override;

protected:
    void ShowError(const QString& shownText) override;
};
