// The JACK server dies under the open window. Exploration version.
#include "JackWindowFixture.h"
#include "jack/JackServer.h"

#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;

// Ends the program with the name of the step that did not finish in time: a hang in the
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
        std::fprintf(stderr, "step: %s\n", what);
        changed_.notify_all();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && !done_ &&
                std::chrono::steady_clock::now() >= deadline_) {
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

class JackServerKill : public ::testing::Test, public JackWindowFixture {
protected:
    static std::string serverName(const char* which) {
        return std::string("morvish-fault-") + which + "-" + std::to_string(getpid());
    }
    void startServer(std::unique_ptr<JackServer>& server, const char* which) {
        server = std::make_unique<JackServer>(serverName(which));
        std::string error;
        ASSERT_TRUE(server->Start(10s, error)) << error;
    }
    void release(const char* name) {
        TDragTweak* f = field(name);
        QTest::mouseClick(f, Qt::LeftButton, {}, f->rect().center());
    }
};

TEST_F(JackServerKill, Explore) {
    Watchdog watchdog(20s);
    std::unique_ptr<JackServer> first, second;
    watchdog.step("start first server");
    startServer(first, "a");
    watchdog.step("window");
    SetUpWindow();
    connectInstrument();
    instrument->ClearReceived();
    release("DragTweak35");
    EXPECT_EQ(receivedByInstrument(3).size(), 3u);

    watchdog.step("kill");
    first->Kill();
    std::fprintf(stderr, "getenv JACK_DEFAULT_SERVER=%s\n", getenv("JACK_DEFAULT_SERVER"));

    watchdog.step("event loop after kill");
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_TRUE(handleEventsUntil([&] { return fired; }, 5s));

    watchdog.step("release after kill");
    release("DragTweak35");
    std::fprintf(stderr, "errors after release: %s; out open %d in open %d\n",
                 errors.join('|').toStdString().c_str(), form->MidiOutput1->IsOpen(),
                 form->MidiInput1->IsOpen());
    watchdog.step("many sends after kill");
    for (int i = 0; i < (getenv("MANY") ? 100 : 0) && errors.isEmpty(); ++i) {
        form->currentGroup = group("ea1part1");
        form->Sendback1->trigger();
    }
    std::fprintf(stderr, "errors after many: %s\n", errors.join('|').toStdString().c_str());
    errors.clear();

    const std::string variant = getenv("VARIANT") ? getenv("VARIANT") : "";
    if (variant == "reselect-on-dead") {
        watchdog.step("reselect output on dead");
        form->outboxChange();
        std::fprintf(stderr, "out open %d errors %s\n", form->MidiOutput1->IsOpen(),
                     errors.join('|').toStdString().c_str());
        watchdog.step("reselect input on dead");
        form->inboxChange();
        std::fprintf(stderr, "in open %d errors %s\n", form->MidiInput1->IsOpen(),
                     errors.join('|').toStdString().c_str());
        release("DragTweak35");
        std::fprintf(stderr, "after release errors %s\n", errors.join('|').toStdString().c_str());
    }
    if (variant == "destroy-on-dead" || variant == "reselect-on-dead") {
        watchdog.step("destroy window on dead");
        form.reset();
        watchdog.step("destroy standin on dead");
        instrument.reset();
        watchdog.step("start second server");
        startServer(second, "b");
        watchdog.step("new window on b");
        SetUpWindow();
        connectInstrument();
        instrument->ClearReceived();
        release("DragTweak35");
        bool got = instrument->WaitForReceived(3, 2s);
        std::fprintf(stderr, "new window: standin B got %d\n", got);
        watchdog.step("teardown");
        TearDownWindow();
        second.reset();
        first.reset();
        watchdog.step("end");
        return;
    }
    watchdog.step("destroy stand-in on dead server");
    instrument.reset();

    watchdog.step("start second server");
    startServer(second, "b");
    std::fprintf(stderr, "getenv JACK_DEFAULT_SERVER=%s\n", getenv("JACK_DEFAULT_SERVER"));
    watchdog.step("stand-in on second server");
    instrument = std::make_unique<StandInInstrument>("standin");
    std::fprintf(stderr, "standin valid %d %s\n", instrument->IsValid(),
                 instrument->Error().c_str());

    watchdog.step("choose output again");
    form->outboxChange();
    std::fprintf(stderr, "out open %d errors %s\n", form->MidiOutput1->IsOpen(),
                 errors.join('|').toStdString().c_str());
    watchdog.step("choose input again");
    form->inboxChange();
    std::fprintf(stderr, "in open %d errors %s\n", form->MidiInput1->IsOpen(),
                 errors.join('|').toStdString().c_str());
    watchdog.step("release after reselect");
    release("DragTweak35");
    std::fprintf(stderr, "errors %s\n", errors.join('|').toStdString().c_str());
    if (instrument->IsValid()) {
        bool got = instrument->WaitForReceived(3, 2s);
        std::fprintf(stderr, "standin B got %d (%zu)\n", got, instrument->Received().size());
    }

    watchdog.step("destroy window");
    form.reset();
    watchdog.step("new window");
    SetUpWindow();
    std::fprintf(stderr, "outbox count %d\n", form->outbox->count());
    for (int i = 0; i < form->outbox->count(); ++i)
        std::fprintf(stderr, "  %s\n", form->outbox->itemText(i).toStdString().c_str());
    connectInstrument();
    instrument->ClearReceived();
    release("DragTweak35");
    bool got = instrument->WaitForReceived(3, 2s);
    std::fprintf(stderr, "new window: standin B got %d\n", got);

    watchdog.step("teardown");
    TearDownWindow();
    watchdog.step("stop second");
    second.reset();
    watchdog.step("first reset");
    first.reset();
    watchdog.step("end");
}

} // namespace
