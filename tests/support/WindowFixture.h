#pragma once

#include "app/TApplication.h"
#include "app/Unit1.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "support/RecordingPrompts.h"
#include "support/WindowSupport.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// What every main-window fixture shares, whatever MIDI system the window runs on: the settings
// and the library in a temporary folder, the error box and the question box replaced by
// recorders (the window is started with `prompts`), and the window's fields and groups by name.
class WindowFixture {
public:
    ~WindowFixture() { tearDownWindowFixture(); }

    // Points the settings at the temporary folder.
    void setUpWindowFixture() {
        ASSERT_TRUE(dir.isValid());
        WindowSupport::UseSettingsFolder(dir.path());
    }

    // Closes the window.
    void tearDownWindowFixture() { form.reset(); }

    // Shows the window and makes it active, so that focus follows presses; false when it never
    // became active.
    [[nodiscard]] bool showActive() {
        form->show();
        form->activateWindow();
        // On Wayland the compositor, not the program, activates a window, as it shows it.
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            return QTest::qWaitForWindowExposed(form.get()) &&
                   QTest::qWaitFor([this] { return form->isActiveWindow(); });
        return QTest::qWaitForWindowActive(form.get());
    }

    TDragTweak* field(const char* name) const { return form->Field(QLatin1String(name)); }
    TParamGroup* group(const char* name) const { return form->Group(QLatin1String(name)); }

    QTemporaryDir dir;
    RecordingPrompts prompts; // before the window, which shows its boxes in it
    std::unique_ptr<TForm1> form;
    QStringList& errors = prompts.errors;
    QStringList& questions = prompts.questions;
    std::vector<int>& questionKinds = prompts.questionKinds;
    bool& answer = prompts.answer; // what the question box answers
};
