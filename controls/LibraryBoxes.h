#pragma once

#include "core/LibraryQuestions.h"

// The library window's real boxes over the asking window: the question about a name already in
// the library, and the file chooser for import and export.
class LibraryBoxes : public LibraryQuestions {
public:
    PatchLibrary::ClashAnswer AskClash(const QString& held, const QString& exportFile) override;
    QString ChooseLibraryFile(bool forExport) override;
};
