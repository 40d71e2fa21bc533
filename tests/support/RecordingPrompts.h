#pragma once

#include "core/Prompts.h"

#include <QStringList>

#include <functional>
#include <vector>

// The program's boxes replaced by a recorder: errors as the error box would show them, and
// questions with their kinds, answered with `answer` unless a test answers them itself.
class RecordingPrompts : public Prompts {
public:
    bool AskUser(const QString& text, int kind) override {
        askingWindows.push_back(Window());
        questions.append(text);
        questionKinds.push_back(kind);
        return onQuestion ? onQuestion(text, kind) : answer;
    }

    SaveAnswer AskSaveChanges(const QString& text) override {
        saveQuestions.append(text);
        return saveAnswer;
    }

    QString ChooseSetupFile(bool forSaving, const QString& suggested) override {
        fileChoices.push_back({forSaving, suggested});
        return chosenFile;
    }

    struct FileChoice {
        bool forSaving;
        QString suggested;
    };

    QStringList errors;
    QStringList questions;
    std::vector<int> questionKinds;
    // The asking window of each error and question, in order (null: the active window).
    std::vector<QObject*> askingWindows;
    bool answer = true;
    QStringList saveQuestions;
    SaveAnswer saveAnswer = SaveAnswer::Cancel;
    std::vector<FileChoice> fileChoices;
    // The name every file chooser gives back; empty is a cancelled chooser.
    QString chosenFile;
    // Run on each error after it is recorded, and to answer each question, where set.
    std::function<void(const QString& shownText)> onError;
    std::function<bool(const QString& text, int kind)> onQuestion;

protected:
    void ShowError(const QString& shownText) override {
        askingWindows.push_back(Window());
        errors.append(shownText);
        if (onError)
            onError(shownText);
    }
};
