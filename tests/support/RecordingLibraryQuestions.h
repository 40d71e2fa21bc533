#pragma once

#include "core/LibraryQuestions.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

// The library's own questions answered as set and recorded, for the window's
// UseLibraryQuestions.
class RecordingLibraryQuestions : public LibraryQuestions {
public:
    PatchLibrary::ClashAnswer AskClash(const QString& held, const QString& exportFile) override {
        clashes.append(held);
        clashTexts.append(ClashText(held, exportFile));
        clashWindows.push_back(Window());
        return answer;
    }
    QString ChooseLibraryFile(bool forExport) override {
        chosenForExport.push_back(forExport);
        return file;
    }

    QStringList clashes; // the names as the target spells them
    QStringList clashTexts;
    std::vector<QObject*> clashWindows;
    PatchLibrary::ClashAnswer answer{PatchLibrary::Clash::Skip, false, false};
    std::vector<bool> chosenForExport;
    QString file;
};
