#pragma once

#include "jack/StandInInstrument.h"

#include "app/TApplication.h"
#include "app/Unit1.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "midi/JackMidiSystem.h"
#include "midi/RtMidiBackend.h"
#include "midi/TMIDIappUtil.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "support/WindowSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The main window on the libjack JACK ports, with its settings and library in a temporary folder
// and the error box and the question box replaced by recorders. The server must be running
// before SetUpWindow(); the stand-in instrument is made first, since the window's ports count
// the devices once, when they are created.
class JackWindowFixture {
public:
    using Message = StandInInstrument::Message;

    ~JackWindowFixture() { TearDownWindow(); }

    void SetUpWindow(std::unique_ptr<IMidiSystem> midi = nullptr) {
        ASSERT_TRUE(dir.isValid());
        WindowSupport::UseSettingsFolder(dir.path());
        TApplication::SetErrorSink([this](const QString& text) { errors.append(text); });
        TMIDIappUtil::SetAskUserFunction([this](const QString& text, int) {
            questions.append(text);
            return true;
        });
        if (!instrument) {
            instrument = std::make_unique<StandInInstrument>("standin");
            ASSERT_TRUE(instrument->IsValid()) << instrument->Error();
        }
        form = WindowSupport::StartWindow(
            midi ? std::move(midi) : std::make_unique<JackMidiSystem>(), dir.path());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void TearDownWindow() {
        form.reset();
        instrument.reset();
        TApplication::SetErrorSink(nullptr);
        TMIDIappUtil::SetAskUserFunction(nullptr);
    }

    void chooseOutput(const std::string& name) {
        QStringList listed;
        for (int i = 0; i < form->outbox->count(); ++i)
            listed.append(form->outbox->itemText(i));
        ASSERT_GE(WindowSupport::ChooseDevice(*form, form->outbox, QString::fromStdString(name)), 0)
            << listed.join(", ").toStdString();
        ASSERT_TRUE(form->MidiOutput1->IsOpen());
    }
    void chooseInput(const std::string& name) {
        QStringList listed;
        for (int i = 0; i < form->inbox->count(); ++i)
            listed.append(form->inbox->itemText(i));
        ASSERT_GE(WindowSupport::ChooseDevice(*form, form->inbox, QString::fromStdString(name)), 0)
            << listed.join(", ").toStdString();
        ASSERT_TRUE(form->MidiInput1->IsOpen());
        ASSERT_TRUE(form->MidiInput1->IsStarted());
    }
    // Both ports of the window on the stand-in instrument.
    void connectInstrument() {
        chooseOutput(instrument->InPortName());
        chooseInput(instrument->OutPortName());
        waitUntilInstrumentConnected();
    }

    // Waits until the stand-in has run a few cycles with both its ports connected. A new
    // connection takes effect in the server's graph a cycle or two after it was made; what goes
    // out before then is lost, as it would be for a user who played within milliseconds of
    // choosing the device.
    void waitUntilInstrumentConnected() {
        const long connectedAt = instrument->Cycles();
        ASSERT_TRUE(handleEventsUntil([&] {
            return instrument->ConnectedForCycles(3, connectedAt);
        })) << "the stand-in never ran connected";
    }

    // Runs the user-interface thread's events until done() holds or the time runs out.
    static bool handleEventsUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static void handleEventsFor(std::chrono::milliseconds time) {
        handleEventsUntil([] { return false; }, time);
    }

    // Waits for `count` messages at the stand-in, then a few more cycles in which nothing more
    // may arrive; returns what arrived.
    std::vector<Message> receivedByInstrument(std::size_t count) {
        EXPECT_TRUE(instrument->WaitForReceived(count, std::chrono::seconds(10)))
            << instrument->Received().size() << " of " << count << " arrived";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return instrument->Received();
    }

    // The NRPN sequences (MSB, LSB, value) on `status`, one entry per three messages.
    static std::vector<Message> nrpnSequence(unsigned char status, int msb,
                                             const std::vector<std::pair<int, int>>& lsbValues) {
        std::vector<Message> out;
        for (const auto& [lsb, value] : lsbValues) {
            out.push_back({status, 99, static_cast<unsigned char>(msb)});
            out.push_back({status, 98, static_cast<unsigned char>(lsb)});
            out.push_back({status, 6, static_cast<unsigned char>(value)});
        }
        return out;
    }

    // The value a field sends: a two-entry list sends 0 or 127.
    static int wireValue(const TDragTweak* field) {
        return field->Items().size() == 2 ? field->Position() * 127 : field->Position();
    }

    TDragTweak* field(const char* name) const { return form->Field(QLatin1String(name)); }
    TParamGroup* group(const char* name) const { return form->Group(QLatin1String(name)); }

    QTemporaryDir dir;
    std::unique_ptr<StandInInstrument> instrument;
    std::unique_ptr<TForm1> form;
    QStringList errors;
    QStringList questions;
};
