#pragma once

#include "app/TApplication.h"
#include "app/Unit1.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "midi/TMIDIappUtil.h"
#include "support/WindowSupport.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// What every main-window fixture shares, whatever MIDI system the window runs on: the settings
// and the library in a temporary folder, the error box and the question box replaced by
// recorders, and the window's fields and groups by name.
class WindowFixture {
public:
    ~WindowFixture() { tearDownWindowFixture(); }

    // Points the settings at the temporary folder and puts the recorders in place.
    void setUpWindowFixture() {
        ASSERT_TRUE(dir.isValid());
        WindowSupport::UseSettingsFolder(dir.path());
        TApplication::SetErrorSink([this](const QString& text) { errors.append(text); });
        TMIDIappUtil::SetAskUserFunction([this](const QString& text, int kind) {
            questions.append(text);
            questionKinds.push_back(kind);
            return answer;
        });
    }

    // Closes the window and takes the recorders away again.
    void tearDownWindowFixture() {
        form.reset();
        TApplication::SetErrorSink(nullptr);
        TMIDIappUtil::SetAskUserFunction(nullptr);
    }

    // Shows the window and makes it active, so that focus follows presses; false when it never
    // became active.
    [[nodiscard]] bool showActive() {
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }

    TDragTweak* field(const char* name) const { return form->Field(QLatin1String(name)); }
    TParamGroup* group(const char* name) const { return form->Group(QLatin1String(name)); }

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    QStringList errors;
    QStringList questions;
    std::vector<int> questionKinds;
    bool answer = true; // what the question box answers
};
