#pragma once

#include "core/AskingWindow.h"
#include "core/PatchLibrary.h"

#include <QString>

// The questions of the library window beyond the program's usual boxes: what to do with an
// imported or exported patch whose name is taken, and which library file to import or export.
// The window shows real boxes over the asking window; tests hand it one that records them.
class LibraryQuestions : public AskingWindow {
public:
    virtual ~LibraryQuestions() = default;

    // Replace, Keep both or Skip, with "for all", or Cancel, for a patch whose name the target
    // holds as `held`: the library, or the file `exportFile` (its name as shown) of an export.
    virtual PatchLibrary::ClashAnswer AskClash(const QString& held, const QString& exportFile) = 0;

    // A library file to import from (an existing one) or to export to (new or existing, whose
    // patches are kept). Empty when the user cancels.
    virtual QString ChooseLibraryFile(bool forExport) = 0;

    // The question's text: it names the patch as the target spells it, and the target.
    static QString ClashText(const QString& held, const QString& exportFile) {
        if (exportFile.isEmpty())
            return QStringLiteral("The library already holds a patch \"%1\".").arg(held);
        return QStringLiteral("The file %1 already holds a patch \"%2\".").arg(exportFile, held);
    }
};
