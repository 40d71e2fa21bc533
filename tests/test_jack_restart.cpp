// The JACK server stops or dies under the running window and starts again, with the
// instrument and the controller back on it, as in a studio after a hiccup: while no server
// runs the boxes say the devices are not connected; once it is back the window connects the
// chosen devices by name within DeviceLink's look-out, and edits, the instrument's messages
// and the controller's all go through, with no error box. On jackd here, and on PipeWire's
// libjack under tests/jack/on-pipewire --later.
#include "jack/JackServer.h"
#include "support/JackWindowFixture.h"

#include "controls/DeviceBoxes.h"
#include "core/DeviceNames.h"

#include <QAction>

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Within this of the server's return the chosen devices are connected and an edit goes out.
constexpr auto BackWithin = 2s;

enum class Ending { Stopped, Killed };

// The server the test stops and starts: a private jackd, or the private PipeWire of
// tests/jack/on-pipewire --later (MORVISH_TEST_PIPEWIRE_LATER), which starts one on SIGUSR1
// and names it (and its WirePlumber) in MORVISH_TEST_PIPEWIRE_PIDS.
class RestartedServer {
public:
    RestartedServer() : jackd_("morvish-restart-" + std::to_string(getuid())) {}
    ~RestartedServer() { End(Ending::Stopped); }

    static bool OnPipeWire() { return std::getenv("MORVISH_TEST_PIPEWIRE_LATER") != nullptr; }

    // Returns once a client can open on it.
    bool Start(std::string& error) {
        if (!OnPipeWire())
            return jackd_.Start(10s, error);
        if (kill(static_cast<pid_t>(std::atoi(std::getenv("MORVISH_TEST_PIPEWIRE_LATER"))),
                 SIGUSR1) != 0) {
            error = "the PipeWire starter is gone";
            return false;
        }
        pipeWireUp_ = true;
        const auto deadline = Clock::now() + 20s;
        while (Clock::now() < deadline) {
            if (jack_client_t* probe = jack_client_open("probe", JackNoStartServer, nullptr)) {
                jack_client_close(probe);
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        error = "no JACK client could open on PipeWire";
        return false;
    }

    // Stopped as an administrator does (SIGTERM), or killed as a crash does (SIGKILL); returns
    // once the server's processes have ended.
    void End(Ending ending) {
        if (!OnPipeWire()) {
            ending == Ending::Killed ? jackd_.Kill() : jackd_.Stop();
            return;
        }
        if (!pipeWireUp_)
            return;
        pipeWireUp_ = false;
        std::ifstream file(std::getenv("MORVISH_TEST_PIPEWIRE_PIDS"));
        std::set<pid_t> pids;
        for (pid_t pid; file >> pid;)
            pids.insert(pid);
        for (const pid_t pid : pids)
            kill(pid, ending == Ending::Killed ? SIGKILL : SIGTERM);
        // Children of the script, not of this process: ended once gone or a zombie.
        const auto deadline = Clock::now() + 5s;
        for (const pid_t pid : pids)
            while (running(pid) && Clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
    }

private:
    static bool running(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string number, name, state;
        return stat >> number >> name >> state && state != "Z" && state != "X";
    }

    JackServer jackd_;
    bool pipeWireUp_ = false;
};

struct Case {
    const char* id; // the test's name
    const char* name;
    Ending ending;
    // The window's Out on its own port, which a patchbay connects to the instrument.
    bool ownOutput;
    // The instrument and the controller come back only once the window is on the new server.
    bool peersAfterTheWindow;
    // An edit made as soon as the server and the devices are back, before the window has
    // looked for them.
    bool editAtOnce;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ServerRestart : public ::testing::TestWithParam<Case>, public JackWindowFixture {
protected:
    void TearDown() override {
        TearDownWindow(); // before the server it outlives ends
        knobs.reset();
        probe.reset();
    }

    // A client of the test's own that looks at the connections and patches the window's own
    // port, as a patchbay would.
    struct Probe {
        jack_client_t* client = jack_client_open("patchbay", JackNoStartServer, nullptr);
        ~Probe() {
            if (client)
                jack_client_close(client);
        }
        bool has(const std::string& port) const { return jack_port_by_name(client, port.c_str()); }
        bool connected(const std::string& a, const std::string& b) const {
            const jack_port_t* port = jack_port_by_name(client, a.c_str());
            return port && jack_port_connected_to(port, b.c_str());
        }
        bool connect(const std::string& from, const std::string& to) const {
            const int result = jack_connect(client, from.c_str(), to.c_str());
            return result == 0 || result == EEXIST;
        }
    };

    static std::string own(const char* port) { return std::string(DeviceNames::OwnClient) + port; }

    // The stand-ins and the patchbay on the server running now.
    void peersArrive() {
        instrument = MakeStandIn();
        knobs = MakeStandIn("knobs");
        probe = std::make_unique<Probe>();
        ASSERT_TRUE(instrument->IsValid() && knobs->IsValid() && probe->client);
    }

    // What a user sees in the three boxes.
    std::vector<std::string> boxes() const {
        return {form->outbox->currentText().toStdString(), form->inbox->currentText().toStdString(),
                form->controllerbox->currentText().toStdString()};
    }
    std::vector<std::string> shownConnected() const {
        return {GetParam().ownOutput ? DeviceNames::VirtualPort : "standin:in", "standin:out",
                "knobs:out"};
    }

    // The chosen devices connected by name on the server running now, and each stand-in
    // having run a few cycles so.
    bool everythingConnected() const {
        const bool ports = form->MidiOutput1->IsOpen() && !form->MidiOutput1->IsLost() &&
                           form->MidiInput1->IsOpen() && !form->MidiInput1->IsLost() &&
                           form->ControllerInput1->IsOpen() && !form->ControllerInput1->IsLost();
        return ports && probe->connected(own(":out"), "standin:in") &&
               probe->connected("standin:out", own(":in")) &&
               probe->connected("knobs:out", own(" controller:in")) &&
               instrument->ConnectedForCycles(3) && knobs->OutConnectedForCycles(3);
    }

    // An edit reaches the instrument, its NRPN moves the field, and the learned knob moves
    // its field, whose NRPN the instrument gets; no error box.
    void everythingGoesThrough(int pitchValue, unsigned char knob) {
        TDragTweak* pitch = field("DragTweak35"); // ER-1 Synth 1 "pitch", (2, 2)
        pitch->SetPosition(pitchValue);
        QTest::mouseClick(pitch, Qt::LeftButton, {}, pitch->rect().center());
        EXPECT_EQ(receivedByInstrument(3), nrpnSequence(0xB9, 2, {{2, pitchValue}}));
        for (const Message& m : nrpnSequence(0xB9, 2, {{2, 77}}))
            ASSERT_TRUE(instrument->Send(m));
        EXPECT_TRUE(HandleEventsUntil([&] { return pitch->Position() == 77; }, 5s));

        TDragTweak* cutoff = field("DragTweak9"); // EA-1 Part 1 "cutoff", (3, 8)
        ASSERT_TRUE(knobs->Send({0xB0, 74, knob}));
        EXPECT_TRUE(HandleEventsUntil([&] { return cutoff->Position() == knob; }, 5s))
            << "cutoff at " << cutoff->Position();
        EXPECT_EQ(receivedByInstrument(3), nrpnSequence(0xB0, 3, {{8, knob}}));
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }

    void release(const char* name) {
        TDragTweak* f = field(name);
        QTest::mouseClick(f, Qt::LeftButton, {}, f->rect().center());
    }

    RestartedServer server;
    std::unique_ptr<StandInInstrument> knobs;
    std::unique_ptr<Probe> probe;
};

TEST_P(ServerRestart, TheChosenDevicesAreConnectedAgainByName) {
    const Case& c = GetParam();
    std::printf("on %s\n", RestartedServer::OnPipeWire() ? "PipeWire" : "jackd");
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    peersArrive();
    ASSERT_FALSE(HasFatalFailure());
    SetUpWindow();
    ASSERT_FALSE(HasFatalFailure());
    if (c.ownOutput) {
        chooseOutput(DeviceNames::VirtualPort);
        ASSERT_TRUE(probe->connect(own(":out"), "standin:in"));
        chooseInput("standin:out");
    } else {
        connectInstrument();
    }
    ASSERT_FALSE(HasFatalFailure());
    form->Devices().ChooseController(QStringLiteral("knobs:out"));
    ASSERT_TRUE(HandleEventsUntil([&] { return everythingConnected(); }, 5s));
    ASSERT_EQ(boxes(), shownConnected());

    // The knob is tied to cutoff (which starts at 100) by learning.
    TDragTweak* cutoff = field("DragTweak9");
    cutoff->setFocus();
    form->LearnAction->trigger();
    ASSERT_TRUE(cutoff->Armed());
    ASSERT_TRUE(knobs->Send({0xB0, 74, 100}));
    ASSERT_TRUE(HandleEventsUntil([&] { return !cutoff->Armed(); }, 5s));
    form->LearnAction->trigger();
    instrument->ClearReceived();
    everythingGoesThrough(30, 101);
    ASSERT_FALSE(HasFatalFailure());

    server.End(c.ending);
    // The stand-ins' clients belong to the old server; they go with it, before the window
    // looks for a new one (after which the JACK library has freed them).
    instrument.reset();
    knobs.reset();
    probe.reset();
    const std::vector<std::string> away = {
        c.ownOutput ? DeviceNames::VirtualPort
                    : DeviceNames::NotConnected(QStringLiteral("standin:in")).toStdString(),
        DeviceNames::NotConnected(QStringLiteral("standin:out")).toStdString(),
        DeviceNames::NotConnected(QStringLiteral("knobs:out")).toStdString()};
    EXPECT_TRUE(HandleEventsUntil([&] { return boxes() == away; }, 2s))
        << ::testing::PrintToString(boxes());
    HandleEventsFor(std::chrono::milliseconds(DeviceLink::NoServerLookMs * 2));
    EXPECT_EQ(boxes(), away);
    EXPECT_EQ(form->outbox->toolTip(),
              "MIDI output — JACK: " + QLatin1String(JackMidiSystem::NoServer));
    errors.clear(); // an edit now may say the server has gone

    ASSERT_TRUE(server.Start(error)) << error;
    auto back = Clock::now();
    if (c.peersAfterTheWindow) {
        // The window's ports on the new server, with nothing to connect to yet.
        ASSERT_TRUE(HandleEventsUntil(
            [&] { return form->outbox->toolTip().endsWith(QLatin1String(": ") + away[0].c_str()); },
            5s))
            << form->outbox->toolTip().toStdString();
        HandleEventsFor(100ms);
        back = Clock::now();
    }
    peersArrive();
    ASSERT_FALSE(HasFatalFailure());
    if (c.editAtOnce) {
        // It finds the server and the devices itself. (Its bytes may be lost: a connection
        // takes effect a cycle or two after it is made.)
        release("DragTweak35");
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }
    if (c.ownOutput) {
        ASSERT_TRUE(HandleEventsUntil(
            [&] { return probe->has(own(":out")) && probe->connect(own(":out"), "standin:in"); },
            5s));
    }
    ASSERT_TRUE(HandleEventsUntil([&] { return everythingConnected(); }, 10s))
        << ::testing::PrintToString(boxes());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - back);
    std::printf("%s: connected %lld ms after the server was back\n", c.name,
                static_cast<long long>(took.count()));
    std::fflush(stdout);
    RecordProperty("connected_ms", static_cast<int>(took.count()));
    EXPECT_LE(took, BackWithin);
    instrument->ClearReceived(); // what the edit before may have brought
    EXPECT_EQ(boxes(), shownConnected());
    EXPECT_EQ(form->outbox->toolTip(), "MIDI output — JACK: " + QString::fromStdString(boxes()[0]));
    everythingGoesThrough(40, 102);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.id;
}

INSTANTIATE_TEST_SUITE_P(
    , ServerRestart,
    ::testing::Values(
        Case{"Stopped", "stopped", Ending::Stopped, false, false, false},
        Case{"KilledEditAtOnce", "killed, an edit at once", Ending::Killed, false, false, true},
        Case{"StoppedInstrumentsBackAfterTheWindow",
             "stopped, the instruments back after the window", Ending::Stopped, false, true, false},
        Case{"KilledOwnOutput", "killed, the window's own output", Ending::Killed, true, false,
             false}),
    CaseName);

} // namespace
