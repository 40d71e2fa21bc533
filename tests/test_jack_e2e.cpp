// The port layer over the JACK ports on libjack, against a private JACK server and a client
// that stands in for the instruments.
#include "jack/JackServer.h"
#include "jack/StandInInstrument.h"
#include "jack/StandInWaits.h"
#include "support/EventWaits.h"

#include "core/Errors.h"
#include "core/Nrpn.h"
#include "core/OutputPacer.h"
#include "midi/JackMidiSystem.h"
#include "midi/PacedOutput.h"
#include "midi/TMIDIappUtil.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;

class JackEndToEnd : public JackTest {
protected:
    void SetUp() override {
        JackTest::SetUp();
        if (HasFatalFailure())
            return;
        // The instrument is there before the ports, which count the devices when created.
        instrument = MakeStandIn();
        ASSERT_TRUE(instrument->IsValid()) << instrument->Error();
        system = std::make_unique<JackMidiSystem>();
        engine.OUTPUT = &output();
        engine.INPUT = &input();
    }

    TMidiOutput& output() {
        if (!out)
            out = std::make_unique<TMidiOutput>(system->makeOutput());
        return *out;
    }
    TMidiInput& input() {
        if (!in)
            in = std::make_unique<TMidiInput>(system->makeInput());
        return *in;
    }
    // Opens the output on the stand-in, chosen by its number in the list, and waits until
    // the stand-in runs connected.
    void openOutputOnInstrument() {
        QStringList names;
        engine.ListOutputDevices(names);
        const int device = names.indexOf(QString::fromStdString(instrument->InPortName()));
        ASSERT_GE(device, 0) << names.join(", ").toStdString();
        output().SetDeviceID(device);
        output().Open();
        ASSERT_TRUE(output().IsOpen());
        ASSERT_TRUE(WaitUntilConnected(*instrument, StandInPorts::In));
    }

    std::unique_ptr<StandInInstrument> instrument;
    std::unique_ptr<JackMidiSystem> system;
    std::unique_ptr<TMidiOutput> out;
    std::unique_ptr<TMidiInput> in;
    TMIDIappUtil engine;
};

TEST_F(JackEndToEnd, OutputReachesTheInstrumentUnchangedAndInOrder) {
    openOutputOnInstrument();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(output().ProductName().toStdString(), instrument->InPortName());

    std::vector<Message> expected = {{0xB0, 0x63, 0x03}, {0xB0, 0x62, 0x08}, {0xB0, 0x06, 0x64}};
    for (int i = 0; i < 300; ++i)
        expected.push_back({static_cast<unsigned char>(0x90 | (i % 16)),
                            static_cast<unsigned char>(i % 128),
                            static_cast<unsigned char>(i / 3)});
    // A marker after them: once it is in, whatever came before it has come.
    expected.push_back({0x8F, 0x7F, 0x00});
    std::vector<Message> arriving = expected;
    if (JackServer::OnPipeWire()) {
        // PipeWire hands a note-on of velocity 0 on as the note-off it means, of velocity 64.
        for (Message& m : arriving)
            if ((m[0] & 0xF0) == 0x90 && m[2] == 0)
                m = {static_cast<unsigned char>(0x80 | (m[0] & 0x0F)), m[1], 0x40};
    }

    // On a loaded machine the server may miss a cycle, and the MIDI of that cycle is gone
    // whoever sent it. Such a run is sent again; a message lost with no missed cycle fails.
    for (int attempt = 1;; ++attempt) {
        instrument->ClearReceived();
        const long xrunsBefore = instrument->Xruns();
        for (const Message& m : expected)
            engine.SendShort(m[0], m[1], m[2]);
        const bool all = instrument->WaitForReceived(arriving.size(), 10s);
        if (!all && instrument->Xruns() != xrunsBefore && attempt < 3) {
            std::printf("the server missed cycles (%ld xruns): %zu of %zu arrived; sent again\n",
                        instrument->Xruns() - xrunsBefore, instrument->Received().size(),
                        arriving.size());
            continue;
        }
        ASSERT_TRUE(all) << instrument->Received().size() << " of " << arriving.size()
                         << " arrived; xruns: " << instrument->Xruns() - xrunsBefore;
        EXPECT_EQ(instrument->Received(), arriving);
        break;
    }

    output().Close();
    EXPECT_THROW(engine.SendShort(0xB0, 6, 0), EmidioutputError);
}

// With the limit on, a drag far faster than the cable with notes played meanwhile: what is
// handed to JACK keeps the cable's budget, the notes arrive in order, and the drag's last
// value arrives last.
TEST_F(JackEndToEnd, LimitedOutputKeepsTheBudgetAndDeliversTheLastValue) {
    openOutputOnInstrument();
    ASSERT_FALSE(HasFatalFailure());
    PacedOutput paced(output());
    paced.SetLimited(true);
    engine.Paced = &paced;
    std::vector<std::pair<std::chrono::steady_clock::time_point, Message>> handed;
    paced.SetTap([&](const std::uint8_t* bytes, std::size_t count) {
        handed.push_back({std::chrono::steady_clock::now(), Message(bytes, bytes + count)});
    });

    std::vector<Message> notes;
    for (int step = 0; step < 200; ++step) {
        for (const auto& m : Nrpn::Encode(9, 2, 2, step % 128))
            engine.SendShort(m.status, m.data1, m.data2);
        if (step % 20 == 0) {
            notes.push_back({0x99, static_cast<unsigned char>(36 + step / 20), 100});
            engine.SendShort(notes.back()[0], notes.back()[1], notes.back()[2]);
        }
        HandleEventsUntil([] { return false; }, 1ms);
    }
    ASSERT_TRUE(HandleEventsUntil([&] { return !paced.Waiting(); }));
    const std::vector<Message> last = {{0xB9, 99, 2}, {0xB9, 98, 2}, {0xB9, 6, 199 % 128}};
    const auto endsWithLast = [&](const std::vector<Message>& messages) {
        return messages.size() >= last.size() &&
               std::equal(last.begin(), last.end(), messages.end() - last.size());
    };

    // What the program handed to JACK: no 100 ms carry more than the budget, every note goes,
    // far fewer sequences than steps, the last step's value last.
    std::vector<Message> handedMessages;
    for (std::size_t first = 0; first < handed.size(); ++first) {
        handedMessages.push_back(handed[first].second);
        std::size_t bytes = 0;
        for (std::size_t i = first;
             i < handed.size() && handed[i].first < handed[first].first + 100ms; ++i)
            bytes += handed[i].second.size();
        ASSERT_LE(bytes, std::size_t(OutputPacer::MaxBytesPerWindow)) << "from message " << first;
    }
    std::vector<Message> handedNotes;
    std::copy_if(handedMessages.begin(), handedMessages.end(), std::back_inserter(handedNotes),
                 [](const Message& m) { return m[0] == 0x99; });
    EXPECT_EQ(handedNotes, notes);
    EXPECT_LT(handedMessages.size(), 200u * 3);
    EXPECT_TRUE(endsWithLast(handedMessages));

    // What arrived: jackd drops the MIDI of a cycle it misses under load, so not every message
    // handed over need arrive. The last value does, and what came is what was handed over, in
    // its order, with nothing added.
    EXPECT_TRUE(HandleEventsUntil([&] { return endsWithLast(instrument->Received()); }, 10s));
    const std::vector<Message> got = instrument->Received();
    auto next = handedMessages.begin();
    for (std::size_t i = 0; i < got.size(); ++i) {
        next = std::find(next, handedMessages.end(), got[i]);
        ASSERT_NE(next, handedMessages.end()) << "message " << i << " of " << got.size();
        ++next;
    }
    engine.Paced = nullptr;
}

TEST_F(JackEndToEnd, InputDeliversOnTheUserInterfaceThread) {
    QStringList names;
    engine.ListInputDevices(names);
    const int device = names.indexOf(QString::fromStdString(instrument->OutPortName()));
    ASSERT_GE(device, 0) << names.join(", ").toStdString();

    std::vector<Message> got;
    int notices = 0;
    bool onOtherThread = false;
    const auto uiThread = std::this_thread::get_id();
    input().OnMidiInput = [&](TMidiInput* sender) {
        ++notices;
        onOtherThread |= std::this_thread::get_id() != uiThread;
        while (sender->MessageCount() > 0) {
            const auto e = sender->GetMidiEvent();
            if (!e)
                break;
            got.push_back(e->MidiMessage == 0xF0 ? Message(e->Sysex.begin(), e->Sysex.end())
                                                 : Message{e->MidiMessage, e->Data1, e->Data2});
        }
    };
    input().SetDeviceID(device);
    input().Open();
    ASSERT_TRUE(input().IsOpen());
    input().Start();
    ASSERT_TRUE(WaitUntilConnected(*instrument, StandInPorts::Out));

    const std::vector<Message> sent = {
        {0xF8},
        {0xB1, 0x63, 0x02},
        {0xFE},
        {0xB1, 0x62, 0x07},
        {0xF8},
        {0xB1, 0x06, 0x00},
        {0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7},
        {0xC4, 0x05},
        {0x90, 0x3C, 0x40},
    };
    for (const Message& m : sent)
        ASSERT_TRUE(instrument->Send(m));
    const std::vector<Message> expected = {
        {0xB1, 0x63, 0x02}, {0xB1, 0x62, 0x07},
        {0xB1, 0x06, 0x00}, {0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7},
        {0xC4, 0x05, 0x00}, {0x90, 0x3C, 0x40},
    };
    ASSERT_TRUE(HandleEventsUntil([&] { return got.size() >= expected.size(); }))
        << got.size() << " of " << expected.size() << " arrived";
    EXPECT_EQ(got, expected);
    EXPECT_GE(notices, 1);
    EXPECT_FALSE(onOtherThread);

    // Once closed, the port takes nothing more and raises nothing.
    input().Close();
    const int noticesAtClose = notices;
    ASSERT_TRUE(instrument->Send({0x90, 0x3D, 0x40}));
    ASSERT_TRUE(instrument->WaitUntilSent(2s));
    const long sentAt = instrument->Cycles();
    ASSERT_TRUE(HandleEventsUntil([&] { return instrument->RanCyclesSince(sentAt, 3); }));
    QCoreApplication::processEvents(); // a notice posted in the last cycle
    EXPECT_EQ(notices, noticesAtClose);
    EXPECT_EQ(got.size(), expected.size());
}

TEST_F(JackEndToEnd, ChosenByNameThroughTheEnvironment) {
    setenv("MORVISH_MIDI_API", "jack", 1);
    const auto chosen = CreateDefaultMidiSystem();
    unsetenv("MORVISH_MIDI_API");
    EXPECT_EQ(chosen->name(), "jack");
    TMidiOutput port(chosen->makeOutput());
    QStringList names;
    engine.OUTPUT = &port;
    engine.ListOutputDevices(names);
    EXPECT_TRUE(names.contains(QString::fromStdString(instrument->InPortName())))
        << names.join(", ").toStdString();
}

} // namespace
