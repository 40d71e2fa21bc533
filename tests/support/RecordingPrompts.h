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
        questions.append(text);
        questionKinds.push_back(kind);
        return onQuestion ? onQuestion(text, kind) : answer;
    }

    QStringList errors;
    QStringList questions;
    std::vector<int> questionKinds;
    bool answer = true;
    // Run on each error after it is recorded, and to answer each question, where set.
    std::function<void(const QString& shownText)> onError;
    std::function<bool(const QString& text, int kind)> onQuestion;

protected:
    void ShowError(const QString& shownText) override {
        errors.append(shownText);
        if (onError)
            onError(shownText);
    }
};
