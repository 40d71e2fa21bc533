// The window starts before any JACK server runs, with its devices stored by name, as a
// musician does who starts the editor first and the server later from a patchbay or a
// session: the boxes say the devices are not connected, and once a server and an instrument
// are there the window lists them and connects to them by itself, within its look-out period.
#include "jack/JackServer.h"
#include "support/JackWindowFixture.h"

#include "core/DeviceNames.h"
#include "core/StoredSettings.h"
#include "midi/DeviceWatch.h"
#include "midi/JackClient.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Set by tests/jack/on-pipewire --later: the process that starts PipeWire on SIGUSR1.
const char* const PipeWireLater = "MORVISH_TEST_PIPEWIRE_LATER";

// How JACK came to be the system in use.
struct Choice {
    const char* name;
    const char* environment; // MORVISH_MIDI_API, or null
    const char* stored;      // the system stored as the one in use before, or null
};

// A jackd started on a thread of its own, so that the window runs on meanwhile as it would.
// The thread lives as long as the server: a server is told to end when the thread that
// started it ends.
class ServerOnThread {
public:
    explicit ServerOnThread(const std::string& name) : server_(name), thread_([this] { run(); }) {}
    ~ServerOnThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    bool Started() const { return started_.load(); }
    bool Running() const { return running_.load(); }
    // When the server first took a client.
    Clock::time_point Up() const { return up_; }
    const std::string& Error() const { return error_; }

private:
    void run() {
        running_ = server_.Start(10s, error_);
        up_ = Clock::now();
        started_ = true;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_; });
        server_.Stop();
    }

    JackServer server_;
    std::string error_;
    Clock::time_point up_;
    std::atomic<bool> started_{false};
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::thread thread_;
};

class LateServer : public ::testing::Test, public JackWindowFixture {
protected:
    void TearDown() override {
        unsetenv("MORVISH_MIDI_API");
        TearDownWindow();
    }

    // Closes the window and the stand-in when it goes, before the server it outlives ends,
    // whatever happens in the test.
    struct WindowClosesFirst {
        LateServer* test;
        ~WindowClosesFirst() { test->TearDownWindow(); }
    };

    // Points this process's JACK clients at a private jackd of that name, not started yet.
    static std::string privateServerName() {
        // A fixed name, as a server of the same name frees what a killed one left behind.
        const std::string name = "morvish-late-" + std::to_string(getuid());
        // The window's client must find this server only, never one the user has running.
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        return name;
    }

    // The window as the program starts it, choosing its MIDI system itself, with no server
    // running and the devices stored by name (the stand-in's ports unless others are given).
    void startWindowAlone(const Choice& choice, const QString& out = QStringLiteral("standin:in"),
                          const QString& in = QStringLiteral("standin:out")) {
        setUpWindowFixture();
        WindowSupport::ClearSettings();
        WindowSupport::StoreSetting(StoredSettings::KeyOutName, out);
        WindowSupport::StoreSetting(StoredSettings::KeyInName, in);
        if (choice.stored)
            WindowSupport::StoreSetting(StoredSettings::KeyMidiSystem,
                                        QLatin1String(choice.stored));
        if (choice.environment)
            setenv("MORVISH_MIDI_API", choice.environment, 1);
        else
            unsetenv("MORVISH_MIDI_API");
        form = WindowSupport::StartWindow(nullptr, dir.path(), &prompts);
        ASSERT_TRUE(showActive());

        const bool virtualPorts = out == QLatin1String(DeviceNames::VirtualPort);
        const QString outShown = virtualPorts ? out : DeviceNames::NotConnected(out);
        EXPECT_EQ(form->outbox->currentText(), outShown);
        EXPECT_EQ(form->inbox->currentText(), virtualPorts ? in : DeviceNames::NotConnected(in));
        EXPECT_EQ(form->outbox->toolTip(),
                  "MIDI output — JACK: " + QLatin1String(JackMidiSystem::NoServer));
        EXPECT_FALSE(form->MidiOutput1->IsOpen());
        EXPECT_FALSE(form->MidiInput1->IsOpen());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        // A while with no server: the window keeps looking and nothing changes.
        HandleEventsFor(std::chrono::milliseconds(DeviceWatch::PollMs + 500));
        EXPECT_EQ(form->outbox->currentText(), outShown);
        EXPECT_FALSE(form->MidiOutput1->IsOpen());
    }

    // Once the stand-in is on the new server (at `serverUp`): the boxes list it, both ports
    // connect, and a value goes out and comes in.
    void expectJoined(Clock::time_point serverUp) {
        ASSERT_TRUE(instrument && instrument->IsValid());
        ASSERT_TRUE(HandleEventsUntil(
            [&] { return form->MidiOutput1->IsOpen() && form->MidiInput1->IsOpen(); }, 10s))
            << WindowSupport::Entries(form->outbox).join(", ").toStdString();
        const auto joined =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - serverUp);
        std::printf("joined %lld ms after the server took its first client\n",
                    static_cast<long long>(joined.count()));
        std::fflush(stdout); // before a server is forked, which would write it again
        RecordProperty("joined_ms", static_cast<int>(joined.count()));
        EXPECT_EQ(form->outbox->currentText(), "standin:in");
        EXPECT_EQ(form->inbox->currentText(), "standin:out");
        EXPECT_EQ(form->outbox->toolTip(), "MIDI output — JACK: standin:in");
        waitUntilInstrumentConnected();
        ASSERT_FALSE(HasFatalFailure());

        TDragTweak* pitch = field("DragTweak35"); // ER-1 Synth 1 "pitch", (2, 2)
        pitch->SetPosition(30);
        QTest::mouseClick(pitch, Qt::LeftButton, {}, pitch->rect().center());
        EXPECT_EQ(receivedByInstrument(3), nrpnSequence(0xB9, 2, {{2, 30}}));
        for (const Message& m : nrpnSequence(0xB9, 2, {{2, 77}}))
            ASSERT_TRUE(instrument->Send(m));
        EXPECT_TRUE(HandleEventsUntil([&] { return pitch->Position() == 77; }));
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }
};

TEST_F(LateServer, JackdStartedAfterTheWindowIsJoined) {
    if (std::getenv(PipeWireLater) || JackServer::OnPipeWire())
        GTEST_SKIP() << "runs on jackd only";
    const std::string serverName = privateServerName();

    const Choice choices[] = {
        {"MORVISH_MIDI_API", "jack", nullptr},
        {"the system in use before", nullptr, "jack"},
        {"the automatic choice", nullptr, nullptr},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        // A machine with an ALSA sequencer rightly chooses ALSA by itself.
        if (!choice.environment && !choice.stored && access("/dev/snd/seq", F_OK) == 0) {
            std::printf("skipped '%s': this machine has an ALSA sequencer\n", choice.name);
            continue;
        }
        startWindowAlone(choice);
        ASSERT_FALSE(HasFatalFailure());

        ServerOnThread server(serverName);
        const WindowClosesFirst closeFirst{this};
        ASSERT_TRUE(HandleEventsUntil([&] { return server.Started(); }, 20s));
        ASSERT_TRUE(server.Running()) << server.Error();
        instrument = MakeStandIn();
        expectJoined(server.Up());

        // The window keeps JACK as the system to take at the next start.
        TearDownWindow();
        EXPECT_EQ(WindowSupport::StoredSetting(StoredSettings::KeyMidiSystem), "jack");
        if (HasFailure())
            return;
    }
}

// The program's own ports, chosen while no server ran, are opened once one starts, for other
// programs to connect to.
TEST_F(LateServer, OwnPortsChosenBeforeTheServerOpenOnIt) {
    if (std::getenv(PipeWireLater) || JackServer::OnPipeWire())
        GTEST_SKIP() << "runs on jackd only";
    const std::string serverName = privateServerName();
    const QString own = QLatin1String(DeviceNames::VirtualPort);
    startWindowAlone({"MORVISH_MIDI_API", "jack", nullptr}, own, own);
    ASSERT_FALSE(HasFatalFailure());

    ServerOnThread server(serverName);
    const WindowClosesFirst closeFirst{this};
    ASSERT_TRUE(HandleEventsUntil([&] { return server.Started(); }, 20s));
    ASSERT_TRUE(server.Running()) << server.Error();
    ASSERT_TRUE(HandleEventsUntil(
        [&] { return form->MidiOutput1->IsVirtual() && form->MidiInput1->IsOpen(); }, 10s));

    // A patchbay connects the stand-in to the program's ports.
    instrument = MakeStandIn();
    ASSERT_TRUE(instrument->IsValid());
    const auto patchbay = JackClient::Open("patchbay");
    ASSERT_TRUE(patchbay);
    const std::string program = DeviceNames::OwnClient;
    ASSERT_TRUE(patchbay->connect(program + ":out", instrument->InPortName()));
    ASSERT_TRUE(patchbay->connect(instrument->OutPortName(), program + ":in"));
    waitUntilInstrumentConnected();
    ASSERT_FALSE(HasFatalFailure());
    TDragTweak* pitch = field("DragTweak35");
    pitch->SetPosition(30);
    QTest::mouseClick(pitch, Qt::LeftButton, {}, pitch->rect().center());
    EXPECT_EQ(receivedByInstrument(3), nrpnSequence(0xB9, 2, {{2, 30}}));
    for (const Message& m : nrpnSequence(0xB9, 2, {{2, 77}}))
        ASSERT_TRUE(instrument->Send(m));
    EXPECT_TRUE(HandleEventsUntil([&] { return pitch->Position() == 77; }));
}

// Under tests/jack/on-pipewire --later: PipeWire's JACK library is loaded, but no PipeWire
// runs until the window is up.
TEST_F(LateServer, PipeWireStartedAfterTheWindowIsJoined) {
    const char* starter = std::getenv(PipeWireLater);
    if (!starter)
        GTEST_SKIP() << "runs under tests/jack/on-pipewire --later only";
    startWindowAlone({"MORVISH_MIDI_API", "jack", nullptr});
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(kill(static_cast<pid_t>(std::atoi(starter)), SIGUSR1), 0);
    // PipeWire is up once a client can open on it.
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        auto standIn = std::make_unique<StandInInstrument>();
        if (standIn->IsValid()) {
            instrument = std::move(standIn);
            break;
        }
        HandleEventsFor(20ms);
    }
    ASSERT_TRUE(instrument) << "no JACK client could open on PipeWire";
    expectJoined(Clock::now());
}

} // namespace
