#pragma once

#include "jack/JackServer.h"
#include "jack/StandInInstrument.h"
#include "jack/StandInWaits.h"

#include "app/Unit1.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "midi/JackMidiSystem.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "support/EventWaits.h"
#include "support/WindowFixture.h"
#include "support/WindowSupport.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// The main window on the libjack JACK ports, with its settings and library in a temporary folder
// and the error box and the question box replaced by recorders. The server must be running
// before SetUpWindow(); the stand-in instrument is made first, since the window's ports count
// the devices once, when they are created.
class JackWindowFixture : public WindowFixture {
public:
    using Message = StandInInstrument::Message;

    ~JackWindowFixture() { TearDownWindow(); }

    void SetUpWindow(std::unique_ptr<IMidiSystem> midi = nullptr) {
        setUpWindowFixture();
        if (::testing::Test::HasFatalFailure())
            return;
        if (!instrument) {
            instrument = MakeStandIn();
            ASSERT_TRUE(instrument->IsValid());
        }
        form = WindowSupport::StartWindow(
            midi ? std::move(midi) : std::make_unique<JackMidiSystem>(), dir.path(), &prompts);
        ASSERT_TRUE(showActive());
    }

    void TearDownWindow() {
        tearDownWindowFixture();
        instrument.reset();
    }

    void chooseOutput(const std::string& name) {
        ASSERT_GE(WindowSupport::ChooseDevice(*form, form->outbox, QString::fromStdString(name)), 0)
            << WindowSupport::Entries(form->outbox).join(", ").toStdString();
        ASSERT_TRUE(form->MidiOutput1->IsOpen());
    }
    void chooseInput(const std::string& name) {
        ASSERT_GE(WindowSupport::ChooseDevice(*form, form->inbox, QString::fromStdString(name)), 0)
            << WindowSupport::Entries(form->inbox).join(", ").toStdString();
        ASSERT_TRUE(form->MidiInput1->IsOpen());
        ASSERT_TRUE(form->MidiInput1->IsStarted());
    }
    // Both ports of the window on the stand-in instrument.
    void connectInstrument() {
        chooseOutput(instrument->InPortName());
        chooseInput(instrument->OutPortName());
        waitUntilInstrumentConnected();
    }

    // Waits until the stand-in has run a few cycles with both its ports connected: what goes
    // out before is lost.
    void waitUntilInstrumentConnected() {
        ASSERT_TRUE(WaitUntilConnected(*instrument, StandInPorts::Both))
            << "the stand-in never ran connected";
    }

    // The messages at the stand-in once `count` have arrived, checked to be all that came: a
    // marker sent after them through the window's output must be the next to arrive. Anything
    // sent before the marker shows, and the stand-in's record starts empty again.
    std::vector<Message> receivedByInstrument(std::size_t count) {
        EXPECT_NO_THROW(form->MidiOutput1->PutShort(Marker[0], Marker[1], Marker[2]));
        EXPECT_TRUE(instrument->WaitForReceived(count + 1, std::chrono::seconds(10)))
            << instrument->Received().size() << " of " << count + 1 << " (the marker last) arrived";
        std::vector<Message> got = instrument->Received();
        instrument->ClearReceived();
        const auto marker = std::find(got.begin(), got.end(), Marker);
        EXPECT_NE(marker, got.end()) << "the marker never arrived";
        got.erase(marker, got.end());
        return got;
    }
    // A note-off the window never sends by itself: channel 16, note 127.
    inline static const Message Marker = {0x8F, 0x7F, 0x00};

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

    std::unique_ptr<StandInInstrument> instrument;
};

// A test on the shared JACK server with the window's ports on the stand-in instrument.
class ConnectedJackWindowTest : public JackTest, public JackWindowFixture {
protected:
    void SetUp() override {
        JackTest::SetUp();
        if (HasFatalFailure())
            return;
        SetUpWindow();
        if (HasFatalFailure())
            return;
        connectInstrument();
    }
    void TearDown() override { TearDownWindow(); }
};
