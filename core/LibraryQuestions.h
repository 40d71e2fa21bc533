#pragma once

#include "core/PatchLibrary.h"

#include <QString>

// The questions of the library window beyond the program's usual boxes: what to do with an
// imported patch whose name is taken, and which library file to import or export. The window
// shows real boxes; tests hand it one that records them.
class LibraryQuestions {
public:
    virtual ~LibraryQuestions() = default;

    // Replace, Keep both or Skip for the patch `name`, with "for all", or Cancel.
    virtual PatchLibrary::ClashAnswer AskClash(const QString& name) = 0;

    // A library file to import from (an existing one) or to export to (new or existing, whose
    // patches are kept). Empty when the user cancels.
    virtual QString ChooseLibraryFile(bool forExport) = 0;
};
