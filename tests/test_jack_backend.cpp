// The JACK ports on libjack, against a private JACK server and a client that stands in for
// the instruments: reception after broken or endless exclusive messages, sending while the
// server is frozen, the loss of the server, and the device lists.
#include "jack/JackServer.h"
#include "jack/StandInInstrument.h"
#include "jack/StandInWaits.h"
#include "support/EventWaits.h"

#include "core/Errors.h"
#include "midi/JackMidiSystem.h"
#include "midi/TMidiInput.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;
using Clock = std::chrono::steady_clock;

int indexOf(IMidiOutBackend& port, const std::string& name) {
    const int count = port.portCount();
    for (int i = 0; i < count; ++i)
        if (port.portName(i) == name)
            return i;
    return -1;
}
int indexOf(IMidiInBackend& port, const std::string& name) {
    const int count = port.portCount();
    for (int i = 0; i < count; ++i)
        if (port.portName(i) == name)
            return i;
    return -1;
}

std::vector<std::string> listed(IMidiOutBackend& out, IMidiInBackend& in) {
    std::vector<std::string> names;
    for (int i = 0, n = out.portCount(); i < n; ++i)
        names.push_back(out.portName(i));
    for (int i = 0, n = in.portCount(); i < n; ++i)
        names.push_back(in.portName(i));
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

// Messages handed to an input backend's callback, from the process thread.
class Inbox {
public:
    IMidiInBackend::Callback callback() {
        return [this](double, const unsigned char* b, std::size_t n) {
            std::lock_guard lock(mutex_);
            messages_.emplace_back(b, b + n);
        };
    }
    std::vector<Message> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 10s) const {
        return HandleEventsUntil([&] { return messages().size() >= count; }, timeout);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Sends and tells what happened: "" when the message was taken, else the error's text.
std::string trySend(IMidiOutBackend& out, const Message& m) {
    try {
        out.send(m.data(), m.size());
        return {};
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

class JackBackendFixture : public JackTest {
protected:
    void SetUp() override {
        JackTest::SetUp();
        if (HasFatalFailure())
            return;
        instrument = MakeStandIn();
        ASSERT_TRUE(instrument->IsValid());
        out = system.makeOutput();
        in = system.makeInput();
    }
    void openOutput() {
        const int device = indexOf(*out, instrument->InPortName());
        ASSERT_GE(device, 0) << joined(listed(*out, *in));
        ASSERT_TRUE(out->open(device));
        waitUntilConnected(StandInPorts::In);
    }
    void openInput(IMidiInBackend::Callback callback) {
        const int device = indexOf(*in, instrument->OutPortName());
        ASSERT_GE(device, 0) << joined(listed(*out, *in));
        ASSERT_TRUE(in->open(device, std::move(callback)));
        waitUntilConnected(StandInPorts::Out);
    }
    // Until the connection just made is in the server's graph: what goes out before is lost.
    void waitUntilConnected(StandInPorts ports) {
        ASSERT_TRUE(WaitUntilConnected(*instrument, ports)) << "the connection never took effect";
    }
    void sendAll(const std::vector<Message>& messages) {
        for (const Message& m : messages)
            ASSERT_TRUE(instrument->Send(m));
    }

    std::unique_ptr<StandInInstrument> instrument;
    JackMidiSystem system;
    std::unique_ptr<IMidiOutBackend> out;
    std::unique_ptr<IMidiInBackend> in;
};

using JackBackendReception = JackBackendFixture;

TEST_F(JackBackendReception, UnfinishedExclusiveMessageDoesNotEndReception) {
    TMidiInput input(system.makeInput());
    const int device = indexOf(*in, instrument->OutPortName());
    ASSERT_GE(device, 0);
    std::vector<Message> got;
    input.OnMidiInput = [&](TMidiInput* sender) {
        while (auto e = sender->GetMidiEvent())
            got.push_back(e->MidiMessage == 0xF0 ? Message(e->Sysex.begin(), e->Sysex.end())
                                                 : Message{e->MidiMessage, e->Data1, e->Data2});
    };
    input.SetDeviceID(device);
    input.Open();
    ASSERT_TRUE(input.IsOpen());
    input.Start();
    waitUntilConnected(StandInPorts::Out);

    // Each message a JACK event of its own; the first never ends.
    sendAll({{0xF0, 0x42, 0x30, 0x00},
             {0xB0, 0x63, 0x02},
             {0xB0, 0x62, 0x02},
             {0xB0, 0x06, 0x20},
             {0xF0, 0x42, 0x30},
             {0x00, 0x01, 0xF7}});
    const std::vector<Message> expected = {{0xB0, 0x63, 0x02},
                                           {0xB0, 0x62, 0x02},
                                           {0xB0, 0x06, 0x20},
                                           {0xF0, 0x42, 0x30, 0x00, 0x01, 0xF7}};
    ASSERT_TRUE(HandleEventsUntil([&] { return got.size() >= expected.size(); }))
        << got.size() << " of " << expected.size() << " arrived";
    EXPECT_EQ(got, expected);

    // Opened again, the port starts clean: the end of a message begun before is not taken
    // for a message.
    ASSERT_TRUE(instrument->Send({0xF0, 0x42}));
    ASSERT_TRUE(instrument->WaitUntilSent(2s));
    const long begunAt = instrument->Cycles();
    ASSERT_TRUE(HandleEventsUntil([&] { return instrument->RanCyclesSince(begunAt, 3); }))
        << "the port never had the beginning of the message";
    ASSERT_TRUE(instrument->OutConnectedForCycles(3, begunAt)) << "the port left mid-message";
    input.Close();
    input.Open();
    input.Start();
    waitUntilConnected(StandInPorts::Out);
    got.clear();
    sendAll({{0x30, 0xF7}, {0xB0, 0x06, 0x21}});
    ASSERT_TRUE(HandleEventsUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, (std::vector<Message>{{0xB0, 0x06, 0x21}}));

    // Closed, nothing more is handed on.
    input.Close();
    got.clear();
    sendAll({{0xB0, 0x06, 0x22}});
    ASSERT_TRUE(instrument->WaitUntilSent(2s));
    const long sentAt = instrument->Cycles();
    ASSERT_TRUE(HandleEventsUntil([&] { return instrument->RanCyclesSince(sentAt, 3); }));
    QCoreApplication::processEvents(); // a notice posted in the last cycle
    EXPECT_TRUE(got.empty());
}

TEST_F(JackBackendReception, EndlessExclusiveMessageKeepsMemoryBounded) {
    Inbox inbox;
    openInput(inbox.callback());
    const Message cc = {0xB0, 0x06, 0x20};
    sendAll({cc});
    ASSERT_TRUE(inbox.waitFor(1));
    inbox.clear();

    const long before = residentBytes();
    // Well over the bound on growth, so that collecting the message would show.
    constexpr std::size_t Total = 2'000'000, Piece = 1000;
    for (std::size_t sent = 0; sent < Total; sent += Piece) {
        Message piece(Piece, 0x11);
        if (sent == 0)
            piece.front() = 0xF0;
        ASSERT_TRUE(HandleEventsUntil([&] { return instrument->Send(piece); }, 5s));
    }
    sendAll({cc});
    ASSERT_TRUE(inbox.waitFor(1));
    const long growth = residentBytes() - before;
    std::printf("resident memory growth over %zu bytes of exclusive message: %ld bytes\n", Total,
                growth);
    EXPECT_EQ(inbox.messages(), std::vector<Message>{cc});
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator keeps freed memory aside, so the figure means nothing there.
    EXPECT_LT(growth, 1024 * 1024);
#endif
}

TEST_F(JackBackendReception, OutputArrivesWholeAndInOrder) {
    openOutput();
    std::vector<Message> expected;
    for (int group = 0; group < 3; ++group)
        for (int i = 0; i < 116; ++i) {
            expected.push_back({0xB9, 0x63, static_cast<unsigned char>(group)});
            expected.push_back({0xB9, 0x62, static_cast<unsigned char>(i)});
            expected.push_back({0xB9, 0x06, static_cast<unsigned char>((group + i) % 128)});
        }
    Message dump(2000, 0x22);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    // Moved in: GCC 12 gives a false -Warray-bounds warning for inserting a copy.
    expected.insert(expected.begin() + 100, std::move(dump));
    for (const Message& m : expected)
        ASSERT_EQ(trySend(*out, m), "");
    // A marker after them: once it is in, whatever came before it has come.
    const Message marker = {0x8F, 0x7F, 0x00};
    ASSERT_EQ(trySend(*out, marker), "");
    expected.push_back(marker);
    ASSERT_TRUE(instrument->WaitForReceived(expected.size(), 10s))
        << instrument->Received().size() << " of " << expected.size() << " arrived";
    EXPECT_EQ(instrument->Received(), expected);

    out->close();
    EXPECT_EQ(trySend(*out, {0xB0, 0x06, 0x00}), MidiText::NoOutputOpen);
}

TEST_F(JackBackendReception, OwnPortsAreNeverListed) {
    // A second program's client gets another name; each lists the other's ports, never its own.
    JackMidiSystem other;
    auto otherOut = other.makeOutput();
    auto otherIn = other.makeInput();
    const std::string me = system.clientName(), them = other.clientName();
    const std::vector<std::string> mine = listed(*out, *in);
    const std::vector<std::string> theirs = listed(*otherOut, *otherIn);
    ASSERT_FALSE(me.empty());
    ASSERT_NE(me, them);

    auto ports = [](const std::vector<std::string>& names, const std::string& client) {
        return std::count_if(names.begin(), names.end(),
                             [&](const std::string& n) { return n.rfind(client + ":", 0) == 0; });
    };
    EXPECT_EQ(ports(mine, me), 0) << joined(mine);
    EXPECT_EQ(ports(theirs, them), 0) << joined(theirs);
    EXPECT_EQ(ports(mine, them), 2) << joined(mine);
    EXPECT_EQ(ports(theirs, me), 2) << joined(theirs);
    EXPECT_EQ(ports(mine, "standin"), 2) << joined(mine);
}

TEST_F(JackBackendReception, PortsChangedHandlerHearsNewClients) {
    std::atomic<int> changes{0};
    system.setPortsChangedHandler([&] { ++changes; });
    ASSERT_GT(out->portCount(), 0); // makes the client
    // The notices of the client's own ports come first; only a new client's count here.
    HandleEventsUntil([] { return false; }, 100ms);
    changes = 0;
    StandInInstrument second("standin2");
    ASSERT_TRUE(second.IsValid()) << second.Error();
    EXPECT_TRUE(HandleEventsUntil([&] { return changes > 0; }, 5s));
    system.setPortsChangedHandler(nullptr);
}

TEST_F(JackBackendReception, ChosenForJackThroughTheEnvironment) {
    setenv("MORVISH_MIDI_API", "jack", 1);
    auto chosen = CreateDefaultMidiSystem();
    unsetenv("MORVISH_MIDI_API");
    EXPECT_EQ(chosen->name(), "jack");
    EXPECT_NE(dynamic_cast<JackMidiSystem*>(chosen.get()), nullptr);
}

using JackBackendStall = JackBackendFixture;

TEST_F(JackBackendStall, SendsNeverWaitForAFrozenServer) {
    openOutput();
    JackServer* server = JackServer::Shared();
    server->Pause();

    int taken = 0, refused = 0;
    auto longest = Clock::duration::zero();
    for (int group = 0; group < 50; ++group)
        for (int i = 0; i < 116 * 3; ++i) {
            const auto start = Clock::now();
            const std::string error =
                trySend(*out, {0xB9, 0x06, static_cast<unsigned char>(i % 128)});
            longest = std::max(longest, Clock::now() - start);
            if (error.empty())
                ++taken;
            else if (error == MidiText::NotAccepting)
                ++refused;
            else
                ADD_FAILURE() << error;
        }
    const double longestMs = std::chrono::duration<double, std::milli>(longest).count();
    std::printf("frozen server: %d sends taken, %d refused, longest send %.3f ms\n", taken, refused,
                longestMs);
    EXPECT_GT(refused, 0);
    EXPECT_LT(longestMs, 100.0);

    server->Resume();
    const Message marker = {0xB9, 0x06, 0x7F};
    ASSERT_TRUE(HandleEventsUntil([&] { return trySend(*out, marker).empty(); }))
        << "sends still refused after the server went on";
    // A busy machine makes the server miss cycles once it goes on again, and JACK drops the MIDI
    // of a missed cycle; so the marker goes again until one arrives. A client that has stopped
    // sending for good never gets one through.
    auto markerArrived = [&] {
        const auto got = instrument->Received();
        return std::find(got.begin(), got.end(), marker) != got.end();
    };
    const auto deadline = Clock::now() + 120s;
    bool arrived = false;
    while (!arrived && Clock::now() < deadline) {
        arrived = HandleEventsUntil(markerArrived, 5s);
        if (!arrived)
            trySend(*out, marker);
    }
    EXPECT_TRUE(arrived) << instrument->Received().size() << " messages arrived";
}

// Servers with fixed names: a killed server keeps its slot in JACK's registry of servers until
// one of the same name runs again.
std::string serverName(const char* which) {
    return std::string("morvish-backend-") + which + "-" + std::to_string(getuid());
}

// Frees the registry slot of a killed server by starting and stopping one of its name, even
// when the test stops half-way.
struct SlotRelease {
    bool killed = false;
    ~SlotRelease() {
        if (!killed)
            return;
        JackServer again(serverName("old"));
        std::string error;
        if (!again.Start(10s, error))
            std::fprintf(stderr, "registry slot not freed: %s\n", error.c_str());
    }
};

TEST(JackBackendLoss, SendsRefusedThenTheDeviceIsFoundOnANewServer) {
    SlotRelease slot; // the last to go, after every client and server below
    // Servers before clients, so that every client goes while its server still runs.
    auto first = std::make_unique<JackServer>(serverName("old"));
    std::unique_ptr<JackServer> second;
    std::string error;
    ASSERT_TRUE(first->Start(10s, error)) << error;
    auto instrument = MakeStandIn();
    ASSERT_TRUE(instrument->IsValid());

    auto system = std::make_unique<JackMidiSystem>();
    auto out = system->makeOutput();
    auto in = system->makeInput();
    const int outDevice = indexOf(*out, instrument->InPortName());
    const int inDevice = indexOf(*in, instrument->OutPortName());
    ASSERT_GE(outDevice, 0);
    ASSERT_GE(inDevice, 0);
    Inbox inbox;
    ASSERT_TRUE(out->open(outDevice));
    ASSERT_TRUE(in->open(inDevice, inbox.callback()));

    first->Kill();
    slot.killed = true;
    // The stand-in's client goes at once: once this process has tried to reach a server in
    // vain, the JACK library frees the clients of the dead one.
    instrument.reset();
    std::string last;
    ASSERT_TRUE(HandleEventsUntil([&] {
        last = trySend(*out, {0xB0, 0x06, 0x01});
        return last == MidiText::ServerGone;
    })) << "the shutdown was not heard; last send: "
        << last;
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(trySend(*out, {0xB0, 0x06, 0x01}), MidiText::ServerGone);

    // No server: nothing opens, and the devices listed before are still known by name.
    EXPECT_FALSE(out->open(outDevice));
    EXPECT_FALSE(in->open(inDevice, inbox.callback()));
    EXPECT_EQ(out->portName(outDevice), "standin:in");

    second = std::make_unique<JackServer>(serverName("new"));
    ASSERT_TRUE(second->Start(10s, error)) << error;
    instrument = MakeStandIn();
    ASSERT_TRUE(instrument->IsValid());
    ASSERT_TRUE(out->open(outDevice)) << "output not found again on the new server";
    ASSERT_TRUE(in->open(inDevice, inbox.callback())) << "input not found again on the new server";
    ASSERT_TRUE(WaitUntilConnected(*instrument, StandInPorts::Both));
    EXPECT_EQ(trySend(*out, {0xB0, 0x06, 0x02}), "");
    EXPECT_TRUE(instrument->WaitForReceived(1, 10s)) << "nothing sent arrived on the new server";
    EXPECT_EQ(instrument->Received(), (std::vector<Message>{{0xB0, 0x06, 0x02}}));
    inbox.clear();
    ASSERT_TRUE(instrument->Send({0xB0, 0x06, 0x03}));
    ASSERT_TRUE(inbox.waitFor(1)) << "nothing was received on the new server";
    EXPECT_EQ(inbox.messages(), (std::vector<Message>{{0xB0, 0x06, 0x03}}));
}

} // namespace
