// A million MIDI events into the main window's input port over JACK, as fast as the transport
// carries them, while the window handles them on the user-interface thread. Prints the rate,
// the memory and the drops on a line starting "flood:".
#include "jack/JackServer.h"
#include "support/JackWindowFixture.h"

#include "support/MemoryMidiBackend.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t MainEvents = 1'000'000;

using Message = StandInInstrument::Message;

// The events, in groups of four: an NRPN sequence for the "pitch" of one of the four ER-1
// synth voices, then a polyphonic key pressure that carries the group number g (18 bits)
// in its channel and data bytes. The NRPN sequence carries g's low bits too, in its channel
// and its value.
class FloodStream {
public:
    std::array<int, 4> lsbs{}; // of the four "pitch" fields

    Message at(std::uint64_t j) const {
        const std::uint64_t g = j / 4;
        const auto channel = static_cast<unsigned char>(g & 0x0F);
        switch (j % 4) {
        case 0:
            return {static_cast<unsigned char>(0xB0 | channel), 99, 2};
        case 1:
            return {static_cast<unsigned char>(0xB0 | channel), 98,
                    static_cast<unsigned char>(lsbs[g % 4])};
        case 2:
            return {static_cast<unsigned char>(0xB0 | channel), 6,
                    static_cast<unsigned char>(g & 0x7F)};
        default:
            return {static_cast<unsigned char>(0xA0 | ((g >> 14) & 0x0F)),
                    static_cast<unsigned char>(g & 0x7F),
                    static_cast<unsigned char>((g >> 7) & 0x7F)};
        }
    }
    // The group number a key pressure carries.
    static std::uint64_t groupOf(const unsigned char* m) {
        return (std::uint64_t(m[0] & 0x0F) << 14) | (std::uint64_t(m[2]) << 7) | m[1];
    }
};

// Sent after the flood, once the window has caught up: ER-1 Synth 1 "decay" (2, 8) to 99, a
// value the flood never gives that field.
const std::vector<Message> Tail = {{0xB9, 99, 2}, {0xB9, 98, 8}, {0xB9, 6, 99}};
constexpr int TailValue = 99;

// A JACK client that writes the stream into its port "out", as many events per process cycle
// as the port's buffer takes; then the tail, each time the test asks for it.
class FloodClient {
public:
    explicit FloodClient(const FloodStream& stream) : stream_(stream) {
        client_ =
            jack_client_open("flood", JackOptions(JackNoStartServer | JackUseExactName), nullptr);
        if (!client_)
            return;
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (!out_ || jack_set_process_callback(client_, &process, this) != 0 ||
            jack_set_xrun_callback(client_, &xrun, this) != 0 || jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~FloodClient() {
        if (client_) {
            jack_deactivate(client_);
            jack_client_close(client_);
        }
    }
    bool IsValid() const { return client_ != nullptr; }
    std::string OutPortName() const { return "flood:out"; }

    void Start() { started_.store(true, std::memory_order_release); }
    void SendTail() { ++tailsAsked_; }
    bool TailsSent() const { return tailsSent_.load() == tailsAsked_.load(); }
    std::uint64_t Written() const { return next_.load(std::memory_order_acquire); }
    bool MainDone() const { return Written() == MainEvents; }
    int MostInOneCycle() const { return mostInOneCycle_.load(); }
    int Xruns() const { return xruns_.load(); }
    // From the first event written to the last of the main run.
    double MainSeconds() const {
        return std::chrono::duration<double>(mainDone_.load() - firstWrite_.load()).count();
    }

private:
    static int process(jack_nframes_t frames, void* self) {
        static_cast<FloodClient*>(self)->write(frames);
        return 0;
    }
    static int xrun(void* self) {
        ++static_cast<FloodClient*>(self)->xruns_;
        return 0;
    }
    void write(jack_nframes_t frames) {
        void* buffer = jack_port_get_buffer(out_, frames);
        jack_midi_clear_buffer(buffer);
        if (!started_.load(std::memory_order_acquire))
            return;
        std::uint64_t i = next_.load(std::memory_order_relaxed);
        if (i == MainEvents) {
            if (tailsSent_.load() != tailsAsked_.load()) {
                for (const Message& m : Tail)
                    if (auto* data = jack_midi_event_reserve(buffer, 0, m.size()))
                        std::memcpy(data, m.data(), m.size());
                ++tailsSent_;
            }
            return;
        }
        const std::uint64_t first = i;
        while (i < MainEvents) {
            const Message m = stream_.at(i);
            jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, m.size());
            if (!data)
                break; // the buffer is full: the rest waits for the next cycle
            std::memcpy(data, m.data(), m.size());
            ++i;
        }
        if (first == 0)
            firstWrite_ = Clock::now();
        if (i == MainEvents)
            mainDone_ = Clock::now();
        mostInOneCycle_ = std::max(mostInOneCycle_.load(), static_cast<int>(i - first));
        next_.store(i, std::memory_order_release);
    }

    const FloodStream& stream_;
    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::atomic<bool> started_{false};
    std::atomic<int> tailsAsked_{0};
    std::atomic<int> tailsSent_{0};
    std::atomic<std::uint64_t> next_{0};
    std::atomic<int> mostInOneCycle_{0};
    std::atomic<int> xruns_{0};
    std::atomic<Clock::time_point> firstWrite_{};
    std::atomic<Clock::time_point> mainDone_{};
};

// Watches the window's input port from the driver's side. It counts what arrives, notes for
// every event the port drops how full the queue was just before, and keeps a copy of every
// event the port took, in order, to hold against what the window takes out of the queue.
// What the window gets is checked against what reached the port, not against what was
// written: on a loaded machine JACK itself loses cycles (xruns), and with them events, and
// may hand a client an old buffer again.
struct DropWatch {
    using Bytes = std::array<unsigned char, 3>;

    explicit DropWatch(std::size_t room) : taken(room) {}

    std::atomic<TMidiInput*> port{nullptr};
    std::atomic<std::uint64_t> arrived{0};
    std::atomic<std::uint64_t> drops{0};
    std::atomic<std::uint64_t> dropsBelowFull{0};
    std::atomic<int> fullest{0};
    std::atomic<std::uint64_t> carriersOutOfOrder{0};
    std::uint64_t lastCarrier = 0; // driver's thread only
    // Written by the driver's thread before the port queues the event, so the queue's own
    // hand-over makes the copy visible to the window's thread with the event.
    std::vector<Bytes> taken;
    std::uint64_t takenCount = 0; // driver's thread only
};

class WatchedInput : public IMidiInBackend {
public:
    WatchedInput(std::unique_ptr<IMidiInBackend> inner, DropWatch& watch)
        : inner_(std::move(inner)), watch_(watch) {}
    int portCount() override { return inner_->portCount(); }
    std::string portName(int index) override { return inner_->portName(index); }
    bool open(int index, Callback callback) override {
        return inner_->open(index, [this, callback = std::move(callback)](
                                       double t, const unsigned char* bytes, std::size_t n) {
            TMidiInput* port = watch_.port.load(std::memory_order_acquire);
            if (!port) {
                callback(t, bytes, n);
                return;
            }
            ++watch_.arrived;
            if (n == 3 && (bytes[0] & 0xF0) == 0xA0) {
                const std::uint64_t g = FloodStream::groupOf(bytes);
                if (g <= watch_.lastCarrier && watch_.lastCarrier > 0)
                    ++watch_.carriersOutOfOrder;
                watch_.lastCarrier = g;
            }
            const bool room = watch_.takenCount < watch_.taken.size();
            if (room)
                watch_.taken[watch_.takenCount] = {bytes[0], n > 1 ? bytes[1] : std::uint8_t(0),
                                                   n > 2 ? bytes[2] : std::uint8_t(0)};
            // This thread alone adds to the queue, so the count can only have fallen
            // between this reading and the port's own attempt.
            const int before = port->MessageCount();
            const std::uint64_t dropped = port->DroppedCount();
            callback(t, bytes, n);
            if (before > watch_.fullest.load(std::memory_order_relaxed))
                watch_.fullest.store(before, std::memory_order_relaxed);
            if (port->DroppedCount() != dropped) {
                ++watch_.drops;
                // One slot may still be on its way back from an event being taken out.
                if (before < port->Capacity - 1)
                    ++watch_.dropsBelowFull;
            } else if (room) {
                ++watch_.takenCount;
            }
        });
    }
    void close() override { inner_->close(); }

private:
    std::unique_ptr<IMidiInBackend> inner_;
    DropWatch& watch_;
};

class WatchedSystem : public IMidiSystem {
public:
    explicit WatchedSystem(DropWatch& watch) : watch_(watch) {}
    std::unique_ptr<IMidiOutBackend> makeOutput() override { return inner_.makeOutput(); }
    std::unique_ptr<IMidiInBackend> makeInput() override {
        return std::make_unique<WatchedInput>(inner_.makeInput(), watch_);
    }
    std::string name() const override { return inner_.name(); }

private:
    JackMidiSystem inner_;
    DropWatch& watch_;
};

// kB of a line such as "VmRSS:  123 kB" in /proc/self/status.
long statusKb(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').front().toLong();
    return -1;
}

class JackFlood : public JackTest, public JackWindowFixture {
protected:
    void TearDown() override {
        watch.port = nullptr;
        TearDownWindow();
    }

    DropWatch watch{MainEvents + 1000}; // room for the tail, sent a few times at most
    FloodStream stream;
};

TEST_F(JackFlood, MillionEventsKeepTheWindowAliveWithFlatMemory) {
    auto flood = std::make_unique<FloodClient>(stream);
    ASSERT_TRUE(flood->IsValid());
    SetUpWindow(std::make_unique<WatchedSystem>(watch));
    ASSERT_FALSE(HasFatalFailure());
    chooseInput(flood->OutPortName());
    ASSERT_FALSE(HasFatalFailure());
    for (int v = 0; v < 4; ++v) {
        TDragTweak* pitch = group(("er1synth" + std::to_string(v + 1)).c_str())->Fields.front();
        ASSERT_EQ(pitch->Items().size(), 128);
        stream.lsbs[v] = pitch->Tag;
    }
    TDragTweak* decay = field("DragTweak41"); // ER-1 Synth 1 "decay", moved by the tail only
    ASSERT_NE(decay->Position(), TailValue);

    // Every event the window takes from its port is checked, then handed on to the window's
    // own handler through a second port in memory, in batches.
    auto bus = std::make_shared<MemoryMidiBus>();
    bus->inputNames = {"relay"};
    MemoryMidiSystem memory(bus);
    TMidiInput relay(memory.makeInput());
    relay.Capacity = 4096;
    relay.Open();
    relay.Start();
    ASSERT_TRUE(relay.IsOpen());

    std::uint64_t received = 0; // events taken from the port
    std::uint64_t malformed = 0;
    std::uint64_t unlike = 0; // events unlike the one the port took in that place
    std::string firstBad;
    int handlerRuns = 0;
    TMidiInput* port = form->MidiInput1;
    port->OnMidiInput = [&](TMidiInput* sender) {
        ++handlerRuns;
        // Like the window's handler: one pass takes what waits now, then yields.
        for (int waiting = sender->MessageCount(); waiting > 0; --waiting) {
            const auto event = sender->GetMidiEvent();
            if (!event)
                break;
            const DropWatch::Bytes m{event->MidiMessage, event->Data1, event->Data2};
            const bool wellFormed =
                (m[0] & 0x80) && !(m[1] & 0x80) && !(m[2] & 0x80) && event->Sysex.empty();
            const bool same = received < watch.taken.size() && watch.taken[received] == m;
            malformed += !wellFormed;
            unlike += !same;
            if (firstBad.empty() && (!wellFormed || !same))
                firstBad = QStringLiteral("%1 %2 %3 as event %4")
                               .arg(int(m[0]), 2, 16)
                               .arg(int(m[1]), 2, 16)
                               .arg(int(m[2]), 2, 16)
                               .arg(qulonglong(received))
                               .toStdString();
            ++received;
            relay.receive(0.0, m.data(), m.size());
            if (relay.MessageCount() >= 1024)
                form->MidiInput1MidiInput(&relay);
        }
        if (relay.MessageCount() > 0)
            form->MidiInput1MidiInput(&relay);
    };
    watch.port = port;

    const long rssBefore = statusKb("VmRSS:");
    long rssAtTenth = -1;
    long rssMost = rssBefore;
    int tails = 0;
    auto quietSince = Clock::now();
    std::uint64_t lastArrived = 0;
    const auto started = Clock::now();
    const auto deadline = started + 100s;
    bool timedOut = false;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const long rss = statusKb("VmRSS:");
        rssMost = std::max(rssMost, rss);
        if (rssAtTenth < 0 && flood->Written() >= MainEvents / 10)
            rssAtTenth = rss;
        const std::uint64_t arrived = watch.arrived.load();
        if (arrived != lastArrived) {
            lastArrived = arrived;
            quietSince = Clock::now();
        }
        // The tail goes once the flood is over and the window has taken everything out; it
        // goes again should the transport lose it.
        const bool caughtUp = flood->MainDone() && flood->TailsSent() &&
                              received + port->DroppedCount() == arrived &&
                              Clock::now() - quietSince > 100ms;
        if (caughtUp && decay->Position() == TailValue)
            loop.quit();
        else if (caughtUp && (tails == 0 || Clock::now() - quietSince > 300ms) && tails < 10) {
            ++tails;
            flood->SendTail();
        }
        if (Clock::now() > deadline) {
            timedOut = true;
            loop.quit();
        }
    });
    tick.start(20);
    flood->Start();
    loop.exec();
    tick.stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    HandleEventsFor(100ms); // repaints and any notice still waiting
    port->OnMidiInput = nullptr;
    watch.port = nullptr;
    const long rssEnd = statusKb("VmRSS:");
    const long peak = statusKb("VmHWM:");

    std::printf("flood: %llu events written in %.2f s (%.0f events/s, up to %d per JACK "
                "cycle, %d xruns); %llu reached the port (%llu carriers out of order); window "
                "handled %llu, dropped %llu (queue of %d, fullest %d); handler ran %d times; "
                "tail sent %d times; %.1f s in all\n",
                static_cast<unsigned long long>(flood->Written()), flood->MainSeconds(),
                flood->Written() / flood->MainSeconds(), flood->MostInOneCycle(), flood->Xruns(),
                static_cast<unsigned long long>(watch.arrived.load()),
                static_cast<unsigned long long>(watch.carriersOutOfOrder.load()),
                static_cast<unsigned long long>(received),
                static_cast<unsigned long long>(port->DroppedCount()), port->Capacity,
                watch.fullest.load(), handlerRuns, tails, seconds);
    std::printf("flood: memory VmRSS %.1f MB before, %.1f MB after 10%%, %.1f MB at most, "
                "%.1f MB at the end; VmHWM %.1f MB\n",
                rssBefore / 1024.0, rssAtTenth / 1024.0, rssMost / 1024.0, rssEnd / 1024.0,
                peak / 1024.0);
    std::fflush(stdout);

    ASSERT_FALSE(timedOut) << received << " received and " << port->DroppedCount() << " dropped of "
                           << watch.arrived << " arrived";
    EXPECT_EQ(malformed, 0u) << firstBad;
    EXPECT_EQ(unlike, 0u) << firstBad;
    EXPECT_EQ(received + port->DroppedCount(), watch.arrived.load());
    EXPECT_EQ(watch.drops.load(), port->DroppedCount());
    EXPECT_EQ(watch.dropsBelowFull.load(), 0u) << "drops while the queue had room";
    EXPECT_GT(handlerRuns, 100);
    EXPECT_GT(received, MainEvents / 10);
    EXPECT_EQ(decay->Caption(), QString::number(TailValue));
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(rssEnd - rssAtTenth, 20 * 1024) << "kB grown after the first tenth";
#else
    // AddressSanitizer holds freed memory in quarantine, so the resident size grows by design.
    (void)rssAtTenth;
#endif
    // What the queue dropped is told once for the whole flood, in one box.
    if (port->DroppedCount() > 0) {
        ASSERT_EQ(errors.size(), 1) << errors.join('|').toStdString();
        EXPECT_TRUE(errors.front().contains(QStringLiteral("MIDI messages from the instruments "
                                                           "were lost")))
            << errors.front().toStdString();
    } else {
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }
}

} // namespace
