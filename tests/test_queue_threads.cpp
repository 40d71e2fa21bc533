// The input port's queue between a driver thread and the user-interface thread. Built as its
// own program so that it can also run under ThreadSanitizer.
#include "midi/TMidiInput.h"
#include "support/MemoryMidiBackend.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// Message number i as it goes on the wire: mostly three-byte messages that carry i in their
// bits, and every eighth a system-exclusive message of varying length with i, a payload made
// from i and a checksum, so that a torn or mixed-up event shows.
Bytes encode(int i) {
    const auto b = [](int v) { return static_cast<unsigned char>(v & 0x7F); };
    if (i % 8 != 7)
        return {static_cast<unsigned char>(0x90 | ((i >> 14) & 0x0F)), b(i >> 7), b(i)};
    const int length = 1 + i % 97;
    Bytes m = {0xF0, 0x7D, b(i >> 14), b(i >> 7), b(i), b(length)};
    for (int j = 0; j < length; ++j)
        m.push_back(b(i * 31 + j * 7));
    int sum = 0;
    for (std::size_t k = 2; k < m.size(); ++k)
        sum += m[k];
    m.push_back(b(sum));
    m.push_back(0xF7);
    return m;
}

// The message number of an event, or nothing when the event is not exactly what was sent.
std::optional<int> decode(const TMyMidiEvent& e) {
    if (e.MidiMessage == 0xF0) {
        if (e.Sysex.size() < 8 || e.Data1 != 0 || e.Data2 != 0)
            return std::nullopt;
        const int i = (e.Sysex[2] << 14) | (e.Sysex[3] << 7) | e.Sysex[4];
        if (i % 8 != 7 || Bytes(e.Sysex.begin(), e.Sysex.end()) != encode(i))
            return std::nullopt;
        return i;
    }
    if ((e.MidiMessage & 0xF0) != 0x90 || !e.Sysex.empty())
        return std::nullopt;
    const int i = ((e.MidiMessage & 0x0F) << 14) | (e.Data1 << 7) | e.Data2;
    if (i % 8 == 7)
        return std::nullopt;
    return i;
}

// Runs the user-interface thread's side until done() holds or the time runs out.
bool handleNoticesUntil(const std::function<bool()>& done,
                        std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    QCoreApplication::processEvents();
    return true;
}

class QueueThreadsTest : public ::testing::Test {
protected:
    static std::shared_ptr<MemoryMidiBus> oneKeyboard() {
        auto bus = std::make_shared<MemoryMidiBus>();
        bus->inputNames = {"Keyboard"};
        return bus;
    }

    // Opens and starts the port with a handler that drains the queue and checks each event.
    void openPort(int capacity) {
        in.Capacity = capacity;
        in.OnMidiInput = [this](TMidiInput* sender) {
            EXPECT_TRUE(sender->IsOpen());
            ++notices;
            if (slowHandler)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            while (sender->MessageCount() > 0) {
                const auto event = sender->GetMidiEvent();
                ASSERT_TRUE(event) << "the count promised an event";
                const auto i = decode(*event);
                ASSERT_TRUE(i) << "damaged event after #"
                               << (received.empty() ? -1 : received.back());
                received.push_back(*i);
                consumed.fetch_add(1, std::memory_order_release);
            }
        };
        in.OnOverflow = [this](TMidiInput*) { ++overflows; };
        in.Open();
        in.Start();
        ASSERT_TRUE(in.IsStarted());
    }

    std::shared_ptr<MemoryMidiBus> bus = oneKeyboard();
    MemoryMidiSystem system{bus};
    TMidiInput in{system.makeInput()};
    std::vector<int> received;
    std::atomic<int> consumed{0};
    int notices = 0;
    int overflows = 0;
    bool slowHandler = false;
};

TEST_F(QueueThreadsTest, NothingIsLostWhileTheQueueHasRoom) {
    constexpr int Capacity = 64;
    constexpr int Count = 40000;
    ASSERT_NO_FATAL_FAILURE(openPort(Capacity));
    // The driver's callback path itself, straight from a foreign thread; the producer keeps
    // fewer than Capacity events in flight, so the queue wraps round many times but never fills.
    std::atomic<bool> gaveUp{false};
    std::thread driver([&] {
        for (int i = 0; i < Count && !gaveUp; ++i) {
            while (i - consumed.load(std::memory_order_acquire) >= Capacity && !gaveUp)
                std::this_thread::yield();
            const Bytes m = encode(i);
            in.receive(0.0, m.data(), m.size());
        }
    });
    const bool done = handleNoticesUntil([&] { return consumed.load() == Count; });
    gaveUp = true;
    driver.join();
    ASSERT_TRUE(done) << "stuck after " << consumed.load() << " events, " << in.MessageCount()
                      << " waiting";

    ASSERT_EQ(received.size(), static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(received[i], i);
    EXPECT_EQ(in.DroppedCount(), 0u);
    EXPECT_EQ(overflows, 0);
    EXPECT_GE(notices, 1);
}

TEST_F(QueueThreadsTest, AFullQueueKeepsTheOldestAndDropsTheNewest) {
    constexpr int Capacity = 100;
    ASSERT_NO_FATAL_FAILURE(openPort(Capacity));
    std::thread driver([&] {
        for (int i = 0; i < 250; ++i)
            ASSERT_TRUE(bus->deliver(0, encode(i)));
    });
    driver.join();
    EXPECT_EQ(in.DroppedCount(), 150u);
    ASSERT_TRUE(handleNoticesUntil([&] { return consumed.load() == Capacity; }));
    ASSERT_EQ(received.size(), static_cast<std::size_t>(Capacity));
    for (int i = 0; i < Capacity; ++i)
        EXPECT_EQ(received[i], i);
    EXPECT_EQ(overflows, 1);

    std::thread([&] { bus->deliver(0, encode(250)); }).join();
    ASSERT_TRUE(handleNoticesUntil([&] { return consumed.load() == Capacity + 1; }));
    EXPECT_EQ(received.back(), 250);
    EXPECT_EQ(in.DroppedCount(), 150u);
}

TEST_F(QueueThreadsTest, UnderOverflowEveryEventIsWholeAndInOrder) {
    constexpr int Count = 20000;
    ASSERT_NO_FATAL_FAILURE(openPort(32));
    slowHandler = true; // the driver outruns the handler and fills the queue
    std::atomic<bool> finished{false};
    std::thread driver([&] {
        for (int i = 0; i < Count; ++i)
            bus->deliver(0, encode(i));
        finished = true;
    });
    const bool done = handleNoticesUntil([&] {
        return finished.load() &&
               static_cast<std::uint64_t>(consumed.load()) + in.DroppedCount() == Count;
    });
    driver.join();
    ASSERT_TRUE(done) << consumed.load() << " taken, " << in.DroppedCount() << " dropped";

    EXPECT_GT(in.DroppedCount(), 0u);
    EXPECT_GE(overflows, 1);
    for (std::size_t k = 1; k < received.size(); ++k)
        ASSERT_LT(received[k - 1], received[k]) << "out of order at " << k;
    EXPECT_EQ(received.front(), 0) << "the first event always finds room";
}

TEST_F(QueueThreadsTest, ClosingWhileTheDriverDeliversIsSafe) {
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    std::thread driver([&] {
        for (int i = 0; !stop.load(); i = (i + 1) % 100000)
            if (bus->deliver(0, encode(i)))
                ++accepted;
    });
    for (int round = 0; round < 30; ++round) {
        ASSERT_NO_FATAL_FAILURE(openPort(16));
        const int before = accepted.load();
        handleNoticesUntil([&] { return accepted.load() > before + 50; }, std::chrono::seconds(10));
        in.Close();
        EXPECT_EQ(in.MessageCount(), 0);
        EXPECT_FALSE(in.GetMidiEvent());
        // Notices posted before the close are handled now and must raise nothing.
        const int noticesAtClose = notices;
        QCoreApplication::processEvents();
        EXPECT_EQ(notices, noticesAtClose);
    }
    stop = true;
    driver.join();
    EXPECT_GT(received.size(), 0u);
}

} // namespace
