// The JACK server goes away under the open window, by a crash or a normal stop, and a new
// server comes up: the window must keep running, refuse sends with its error box instead of
// waiting for ever, and take the devices again by itself once the new server is there.
#include "jack/JackServer.h"
#include "support/JackWindowFixture.h"

#include "controls/DeviceBoxes.h"

#include <QTimer>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;

const char* const ServerGone = "The JACK server has shut down.";
const char* const NotConnected = "standin:in is not connected.";

// Ends the program with the name of the step that did not finish in time: a hang inside the
// JACK client library would otherwise only show as the test runner's time-out.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { run(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void step(const char* what) {
        std::lock_guard lock(mutex_);
        what_ = what;
        deadline_ = std::chrono::steady_clock::now() + limit_;
        changed_.notify_all();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            changed_.wait_until(lock, deadline_);
            if (!done_ && std::chrono::steady_clock::now() >= deadline_) {
                std::fprintf(stderr, "hung: '%s' did not finish within %lld s\n", what_,
                             static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const char* what_ = "start";
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + limit_;
    bool done_ = false;
    std::thread thread_;
};

class JackServerLoss : public ::testing::Test, public JackWindowFixture {
protected:
    // Fixed names: a server ended by SIGKILL keeps its slot in JACK's registry of servers
    // (eight at most) until a server of the same name starts again, so a run that dies half-way
    // must not use up slots for good.
    static std::string serverName(const char* which) {
        return std::string("morvish-fault-") + which + "-" + std::to_string(getuid());
    }
    static std::unique_ptr<JackServer> startServer(const char* which) {
        auto server = std::make_unique<JackServer>(serverName(which));
        std::string error;
        EXPECT_TRUE(server->Start(10s, error)) << error;
        return server->IsRunning() ? std::move(server) : nullptr;
    }

    // The error texts shown so far, one line each.
    std::string shown() const { return errors.join('\n').toStdString(); }

    void release(const char* name) {
        TDragTweak* f = field(name);
        QTest::mouseClick(f, Qt::LeftButton, {}, f->rect().center());
    }

    void run(bool crash, bool sameName);
};

void JackServerLoss::run(bool crash, bool sameName) {
    Watchdog watchdog(30s);
    watchdog.step("first server and window");
    std::unique_ptr<JackServer> first = startServer("old");
    ASSERT_TRUE(first);
    SetUpWindow();
    ASSERT_FALSE(HasFatalFailure());
    connectInstrument();
    ASSERT_FALSE(HasFatalFailure());
    // A hardware controller chosen too: its client of its own goes with the server as well.
    form->Devices().ChooseController(QString::fromStdString(instrument->OutPortName()));
    ASSERT_TRUE(form->ControllerInput1->IsOpen());
    instrument->ClearReceived();
    TDragTweak* pitch = field("DragTweak35"); // ER-1 Synth 1 "pitch", (2, 2)
    release("DragTweak35");
    ASSERT_EQ(receivedByInstrument(3), nrpnSequence(0xB9, 2, {{2, pitch->Position()}}));

    watchdog.step("server goes");
    if (crash)
        first->Kill();
    else
        first->Stop();

    // The stand-in's client belongs to the old server. It is closed at once: once this process
    // has tried to reach a server in vain, the JACK library frees the clients of the dead one,
    // and closing it afterwards would crash. (A real instrument's client lives in another
    // process.)
    watchdog.step("stand-in of the old server closed");
    instrument.reset();

    watchdog.step("event loop after the server has gone");
    bool fired = false;
    QTimer::singleShot(20, form.get(), [&] { fired = true; });
    EXPECT_TRUE(HandleEventsUntil([&] { return fired; }, 5s));

    // The shutdown is heard on the JACK library's own thread, a moment after the server died.
    watchdog.step("release after the server has gone");
    int releases = 0;
    while (errors.isEmpty() && releases < 100) {
        release("DragTweak35");
        ++releases;
        if (errors.isEmpty())
            HandleEventsFor(50ms);
    }
    ASSERT_EQ(shown(), ServerGone) << "after " << releases << " releases";
    errors.clear();

    // Far more sends than RtMidi's ring buffer holds: once full, a send used to wait for ever.
    watchdog.step("many sends after the server has gone");
    for (int i = 0; i < 1000; ++i)
        release("DragTweak43");
    EXPECT_EQ(errors.size(), 1000);
    EXPECT_EQ(errors.count(QString::fromLatin1(ServerGone)), 1000) << shown();
    errors.clear();

    // Choosing the devices again with no server: nothing opens, nothing crashes, and a send
    // names the device chosen.
    watchdog.step("devices chosen again with no server");
    form->outboxChange();
    form->inboxChange();
    EXPECT_FALSE(form->MidiOutput1->IsOpen());
    EXPECT_FALSE(form->MidiInput1->IsOpen());
    EXPECT_EQ(shown(), "");
    release("DragTweak35");
    EXPECT_EQ(shown(), NotConnected);
    errors.clear();

    watchdog.step("new server");
    if (sameName)
        first.reset();
    std::unique_ptr<JackServer> second = startServer(sameName ? "old" : "new");
    ASSERT_TRUE(second);
    instrument = MakeStandIn();
    ASSERT_TRUE(instrument->IsValid());

    // The window looks for a server every two seconds while none runs: it finds the new one
    // and takes the chosen devices again by itself.
    watchdog.step("devices taken again without the user");
    EXPECT_TRUE(HandleEventsUntil(
        [&] {
            return form->MidiOutput1->IsOpen() && form->MidiInput1->IsOpen() &&
                   form->ControllerInput1->IsOpen();
        },
        6s));
    waitUntilInstrumentConnected();
    ASSERT_FALSE(HasFatalFailure());
    pitch->SetPosition(30);
    release("DragTweak35");
    EXPECT_EQ(receivedByInstrument(3), nrpnSequence(0xB9, 2, {{2, 30}}));
    EXPECT_EQ(shown(), "");

    // Choosing the same entries again finds them by name on the new server too.
    watchdog.step("devices chosen again on the new server");
    connectInstrument();
    ASSERT_FALSE(HasFatalFailure());
    pitch->SetPosition(40);
    release("DragTweak35");
    EXPECT_EQ(receivedByInstrument(3), nrpnSequence(0xB9, 2, {{2, 40}}));
    EXPECT_EQ(shown(), "");

    watchdog.step("reception on the new server");
    for (const Message& m : nrpnSequence(0xB9, 2, {{2, 77}}))
        ASSERT_TRUE(instrument->Send(m));
    EXPECT_TRUE(HandleEventsUntil([&] { return pitch->Position() == 77; }));

    watchdog.step("window closed");
    TearDownWindow();
    watchdog.step("servers stopped");
    second.reset();
    // A killed server's registry slot is freed by starting one of the same name and
    // stopping it normally.
    first.reset();
    if (crash && !sameName) {
        watchdog.step("registry slot of the killed server freed");
        first = startServer("old");
    }
    first.reset();
}

TEST_F(JackServerLoss, KilledThenAnotherServerStarts) {
    run(true, false);
}

TEST_F(JackServerLoss, StoppedThenStartedAgainUnderTheSameName) {
    run(false, true);
}

} // namespace
