#pragma once

#include "app/TApplication.h"
#include "app/TParamGroup.h"
#include "app/Unit1.h"
#include "controls/TDragTweak.h"
#include "midi/MemoryMidiBackend.h"
#include "midi/TMIDIappUtil.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A main window on the in-memory MIDI system, with its settings and library in a temporary
// folder, the error box and the question box replaced by recorders.
class FormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        bus = std::make_shared<MemoryMidiBus>();
        bus->outputNames = {"Out A", "Out B"};
        bus->inputNames = {"In A", "In B"};
        TApplication::SetErrorSink([this](const QString& text) { errors.append(text); });
        TMIDIappUtil::SetAskUserFunction([this](const QString& text, int kind) {
            questions.append(text);
            questionKinds.push_back(kind);
            return answer;
        });
    }

    void TearDown() override {
        form.reset();
        TApplication::SetErrorSink(nullptr);
        TMIDIappUtil::SetAskUserFunction(nullptr);
    }

    // Stored settings for the next start, as text values in the "setup" group.
    void store(const QString& key, const QString& value) {
        QSettings settings(QStringLiteral("zolvane"), QStringLiteral("morvish"));
        settings.setValue(QStringLiteral("setup/") + key, value);
    }
    QString stored(const QString& key) const {
        QSettings settings(QStringLiteral("zolvane"), QStringLiteral("morvish"));
        return settings.value(QStringLiteral("setup/") + key).toString();
    }

    // Creates the window with output and input device 0 open (unless `openPorts` is false),
    // shown and active so that focus follows presses.
    TForm1& start(bool openPorts = true) {
        if (openPorts) {
            store(QStringLiteral("out"), QStringLiteral("0"));
            store(QStringLiteral("in"), QStringLiteral("0"));
        }
        form = std::make_unique<TForm1>(std::make_unique<MemoryMidiSystem>(bus), dir.path());
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        bus->clearSent();
        return *form;
    }

    void closeForm() { form.reset(); }

    // Everything sent so far, one message per entry.
    std::vector<std::vector<unsigned char>> sent() const {
        std::vector<std::vector<unsigned char>> out;
        for (const auto& s : bus->sent())
            out.push_back(s.bytes);
        return out;
    }

    TDragTweak* field(const char* name) const { return form->Field(QLatin1String(name)); }
    TParamGroup* group(const char* name) const { return form->Group(QLatin1String(name)); }

    QTemporaryDir dir;
    std::shared_ptr<MemoryMidiBus> bus;
    std::unique_ptr<TForm1> form;
    QStringList errors;
    QStringList questions;
    std::vector<int> questionKinds;
    bool answer = true;
};

using Bytes = std::vector<unsigned char>;
