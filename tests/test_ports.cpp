/*
 * Checks the MIDI output and input ports against an in-memory bus that takes the place of real
 * devices. Output tests choose a device, open the port and read what the bus recorded. Input tests
 * go the other way: deliver() puts bytes into the port's queue, and OnMidiInput runs later, when
 * Qt's event loop is processed, so a test delivers first and handles notices afterwards. Both
 * ports count devices at creation and accept a new device number only while closed; an input must
 * also be opened before it is started.
 */
#include "core/Errors.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "support/MemoryMidiBackend.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Runs the code and returns the text of the error it raised, of exactly type E.
template <typename E, typename F> std::string errorText(F&& f) {
    // A wrong type and a missing error come back as text too, so a single comparison at the call
    // checks both the type and the wording. The handler for E stands first because handlers are
    // tried in order, and a base class above it would take the error.
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong error type: ") + e.what();
    }
    return "no error";
}

class PortTest : public ::testing::Test {
protected:
    // The names must be set before a port is made, because a port counts devices at creation. A
    // derived fixture may hold a port as a member, since its members are initialised after this
    // constructor has finished.
    PortTest() {
        bus->outputNames = {"Out A", "Out B", "Out C"};
        bus->inputNames = {"In A", "In B"};
    }
    // The test keeps its own hold on the bus, so it can change names, set failures or deliver
    // bytes after the ports exist.
    std::shared_ptr<MemoryMidiBus> bus = std::make_shared<MemoryMidiBus>();
    MemoryMidiSystem system{bus};
};

// --- Output port -----------------------------------------------------------------------------

TEST_F(PortTest, OutputSelectsDevicesByNumber) {
    TMidiOutput out(system.makeOutput());
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.NumDevs(), 3);
    EXPECT_EQ(out.DeviceID(), 0);
    EXPECT_EQ(out.ProductName(), "Out A");

    out.SetDeviceID(2);
    EXPECT_EQ(out.DeviceID(), 2);
    EXPECT_EQ(out.ProductName(), "Out C");

    // The mapper is accepted and has no device behind it: opening stays closed, silently.
    out.SetDeviceID(-1);
    EXPECT_EQ(out.DeviceID(), -1);
    EXPECT_NO_THROW(out.Open());
    EXPECT_FALSE(out.IsOpen());
}

TEST_F(PortTest, OutputRefusesNumbersOutsideTheDevicesAndKeepsItsDevice) {
    TMidiOutput out(system.makeOutput());
    // Device 1 is chosen first so that a refused number falling back to the default 0 would be
    // noticed.
    out.SetDeviceID(1);
    // Three devices have the numbers 0 to 2, and -1 is accepted as the mapper, so 3 and -2 are the
    // nearest refused values on either side.
    for (int id : {3, -2, 1000, INT32_MIN}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(errorText<EmidioutputError>([&] { out.SetDeviceID(id); }), "Invalid device ID");
        EXPECT_EQ(out.DeviceID(), 1);
        EXPECT_EQ(out.ProductName(), "Out B");
    }
}

TEST_F(PortTest, OutputRefusesAnyChangeWhileOpen) {
    TMidiOutput out(system.makeOutput());
    out.SetDeviceID(1);
    out.Open();
    ASSERT_TRUE(out.IsOpen());
    // The open check comes before the range check and before any comparison with the current
    // device: 7 does not exist and 1 is already selected, yet both give the same message.
    for (int id : {0, 1, -1, 7}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(errorText<EmidioutputError>([&] { out.SetDeviceID(id); }),
                  "Change to DeviceID while device was open");
    }
    EXPECT_EQ(out.DeviceID(), 1);
    out.Close();
    EXPECT_NO_THROW(out.SetDeviceID(0));
}

TEST_F(PortTest, OutputDeviceCountIsTakenAtCreation) {
    TMidiOutput out(system.makeOutput());
    bus->outputNames.push_back("Out D");
    EXPECT_EQ(out.NumDevs(), 3);
    // Number 3 exists on the bus by now, but this port still works with the count of three it took
    // when it was made.
    EXPECT_EQ(errorText<EmidioutputError>([&] { out.SetDeviceID(3); }), "Invalid device ID");

    TMidiOutput later(system.makeOutput());
    EXPECT_EQ(later.NumDevs(), 4);
}

TEST_F(PortTest, OutputSendsExactBytesToTheSelectedDevice) {
    TMidiOutput out(system.makeOutput());
    out.SetDeviceID(2);
    out.Open();
    out.PutShort(0xB3, 0x63, 0x03);
    // Data bytes carry seven bits, so 0x00 and 0x7F are the two ends of their range; both must
    // pass unchanged.
    out.PutShort(0x80, 0x00, 0x7F);
    const auto sent = bus->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].device, 2);
    EXPECT_EQ(sent[0].bytes, (Bytes{0xB3, 0x63, 0x03}));
    EXPECT_EQ(sent[1].bytes, (Bytes{0x80, 0x00, 0x7F}));
}

TEST_F(PortTest, OutputThatCannotOpenStaysClosedSilentlyAndSendsFail) {
    bus->unopenableOutputs = {1};
    TMidiOutput out(system.makeOutput());
    out.SetDeviceID(1);
    // Open does not tell the caller that it failed. Code that needs to know must ask IsOpen, or it
    // meets the error at the first PutShort.
    EXPECT_NO_THROW(out.Open());
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(errorText<EmidioutputError>([&] { out.PutShort(0x90, 60, 100); }),
              "No MIDI output device is open");
    EXPECT_TRUE(bus->sent().empty());
    // A refused device does not block choosing another one.
    EXPECT_NO_THROW(out.SetDeviceID(0));
}

TEST_F(PortTest, OutputCarriesTheSystemsTextWhenASendIsRefused) {
    TMidiOutput out(system.makeOutput());
    out.Open();
    // Set after Open, so that the refusal concerns the send alone.
    bus->failSendsWith = "driver went away";
    EXPECT_EQ(errorText<EmidioutputError>([&] { out.PutShort(0xB0, 6, 1); }), "driver went away");
}

TEST_F(PortTest, ClosingAClosedPortIsHarmless) {
    TMidiOutput out(system.makeOutput());
    TMidiInput in(system.makeInput());
    EXPECT_NO_THROW(out.Close());
    EXPECT_NO_THROW(in.Close());
    out.Open();
    in.Open();
    out.Close();
    in.Close();
    EXPECT_NO_THROW(out.Close());
    EXPECT_NO_THROW(in.Close());
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(in.IsOpen());
}

TEST(PortsWithoutDevices, HaveNoNameAndNeverOpen) {
    // This bus is made here because the PortTest fixture would fill in device names.
    auto bus = std::make_shared<MemoryMidiBus>();
    MemoryMidiSystem system(bus);
    TMidiOutput out(system.makeOutput());
    TMidiInput in(system.makeInput());
    EXPECT_EQ(out.NumDevs(), 0);
    EXPECT_EQ(in.NumDevs(), 0);
    EXPECT_TRUE(out.ProductName().isEmpty());
    EXPECT_TRUE(in.ProductName().isEmpty());
    out.Open();
    in.Open();
    in.Start();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(in.IsOpen());
    EXPECT_FALSE(in.IsStarted());
    // With a count of 0 even device 0 is out of range.
    EXPECT_EQ(errorText<EMidiInputError>([&] { in.SetDeviceID(0); }), "Invalid device ID");
}

// --- Input port: device selection --------------------------------------------------------------

TEST_F(PortTest, InputTakesTheDeviceNumberAsUnsigned16Bit) {
    TMidiInput in(system.makeInput());
    EXPECT_EQ(in.NumDevs(), 2);
    EXPECT_EQ(in.DeviceID(), 0);
    EXPECT_EQ(in.ProductName(), "In A");

    struct Case {
        int id;
        int expected; // -1: refused
    };
    // The number is reduced to 16 bits before the range check: 65537 - 65536 = 1 is accepted, and
    // so is -65535 + 65536 = 1. -1 becomes 65535 and is refused, so the input has no mapper number
    // as the output does.
    for (const Case c : {Case{1, 1}, Case{65536, 0}, Case{65537, 1}, Case{-1, -1}, Case{2, -1},
                         Case{-65535, 1}, Case{65535, -1}}) {
        SCOPED_TRACE(c.id);
        in.SetDeviceID(1);
        if (c.expected < 0) {
            EXPECT_EQ(errorText<EMidiInputError>([&] { in.SetDeviceID(c.id); }),
                      "Invalid device ID");
            EXPECT_EQ(in.DeviceID(), 1);
        } else {
            // Moves to device 0 first, so that an expected 1 has to come from the call being
            // tested and not from the setup above.
            in.SetDeviceID(0);
            in.SetDeviceID(c.id);
            EXPECT_EQ(in.DeviceID(), c.expected);
            EXPECT_EQ(in.ProductName(), c.expected == 0 ? "In A" : "In B");
        }
    }
}

TEST_F(PortTest, InputRefusesChangeWhileOpenAndCountsDevicesAtCreation) {
    TMidiInput in(system.makeInput());
    bus->inputNames.push_back("In C");
    EXPECT_EQ(in.NumDevs(), 2);
    EXPECT_EQ(errorText<EMidiInputError>([&] { in.SetDeviceID(2); }), "Invalid device ID");

    in.Open();
    ASSERT_TRUE(in.IsOpen());
    EXPECT_EQ(errorText<EMidiInputError>([&] { in.SetDeviceID(1); }),
              "Change to DeviceID while device was open");
    // 70000 cut to 16 bits is 4464, which is no device either, but the open port is reported
    // first.
    EXPECT_EQ(errorText<EMidiInputError>([&] { in.SetDeviceID(70000); }),
              "Change to DeviceID while device was open");
    EXPECT_EQ(in.DeviceID(), 0);
}

TEST_F(PortTest, InputThatCannotOpenStaysClosedAndReceivesNothing) {
    bus->unopenableInputs = {1};
    TMidiInput in(system.makeInput());
    in.SetDeviceID(1);
    EXPECT_NO_THROW(in.Open());
    in.Start();
    EXPECT_FALSE(in.IsOpen());
    EXPECT_FALSE(in.IsStarted());
    // deliver returns false because no open port is listening on that device.
    EXPECT_FALSE(bus->deliver(1, {0x90, 60, 1}));
    EXPECT_EQ(in.MessageCount(), 0);
    EXPECT_FALSE(in.GetMidiEvent());
}

// --- Input port: the event queue ---------------------------------------------------------------

// An open, started input on device 0 that records each OnMidiInput notice and drains the queue
// in it, as the window's handler does.
class InputQueueTest : public PortTest {
protected:
    void SetUp() override {
        in.OnMidiInput = [this](TMidiInput* sender) {
            EXPECT_EQ(sender, &in);
            ++notices;
            // One notice can stand for a whole burst, so the handler loops until the queue is
            // empty. Taking one event per notice would leave the others waiting.
            while (in.MessageCount() > 0)
                if (auto e = in.GetMidiEvent())
                    events.push_back(*e);
        };
        in.OnOverflow = [this](TMidiInput*) { ++overflows; };
        // The order matters: Start on a closed port does nothing.
        in.Open();
        in.Start();
        ASSERT_TRUE(in.IsOpen());
        ASSERT_TRUE(in.IsStarted());
    }
    // The seconds are the gap since the message before, not a clock time.
    void deliver(const Bytes& bytes, double seconds = 0.0) {
        ASSERT_TRUE(bus->deliver(0, bytes, seconds));
    }
    // Runs the notices the port has posted to the event loop. Until this is called, delivered
    // events stay in the queue and no handler runs.
    static void handleNotices() { QCoreApplication::processEvents(); }

    TMidiInput in{system.makeInput()};
    std::vector<TMyMidiEvent> events;
    int notices = 0;
    int overflows = 0;
};

TEST_F(InputQueueTest, EventsArriveInOrderWithTheirBytesAndTimes) {
    deliver({0xB0, 0x63, 0x03});
    deliver({0xC5, 0x07}, 0.010);
    deliver({0xF6}, 0.020);
    deliver({0x9F, 0x7F, 0x7F}, 0.0005);
    EXPECT_EQ(in.MessageCount(), 4);
    EXPECT_TRUE(events.empty()) << "the driver's side never runs the handler itself";
    handleNotices();

    ASSERT_EQ(events.size(), 4u);
    // Time is the sum of the gaps in whole milliseconds: 0, then 10, then 10 + 20 = 30, and the
    // last half millisecond leaves it at 30. Data bytes that a short message lacks read as 0.
    const struct {
        int status, data1, data2;
        unsigned time;
    } expected[] = {
        {0xB0, 0x63, 0x03, 0}, {0xC5, 0x07, 0, 10}, {0xF6, 0, 0, 30}, {0x9F, 0x7F, 0x7F, 30}};
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].MidiMessage, expected[i].status);
        EXPECT_EQ(events[i].Data1, expected[i].data1);
        EXPECT_EQ(events[i].Data2, expected[i].data2);
        EXPECT_EQ(events[i].Time, expected[i].time);
        EXPECT_TRUE(events[i].Sysex.empty());
    }
    EXPECT_EQ(in.MessageCount(), 0);
    EXPECT_FALSE(in.GetMidiEvent());
}

TEST_F(InputQueueTest, FullQueueDropsTheNewestEvents) {
    in.Close();
    in.Capacity = 3;
    in.Open();
    in.Start();
    // Six events meet room for three: 1, 2 and 3 stay, while 4, 5 and 6 are dropped and counted.
    for (unsigned char n = 1; n <= 6; ++n)
        deliver({0x90, n, 0x40});
    EXPECT_EQ(in.MessageCount(), 3);
    EXPECT_EQ(in.DroppedCount(), 3u);
    handleNotices();
    ASSERT_EQ(events.size(), 3u);
    for (unsigned char n = 1; n <= 3; ++n)
        EXPECT_EQ(events[n - 1].Data1, n);
    // Three drops in one burst raise a single OnOverflow, and the later event that fits does not
    // raise it again.
    EXPECT_EQ(overflows, 1);

    // With room again, new events are taken.
    deliver({0x90, 7, 0x40});
    handleNotices();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.back().Data1, 7);
    EXPECT_EQ(overflows, 1);
}

TEST_F(InputQueueTest, ClockAndActiveSensingNeverReachTheQueue) {
    // If these were queued, a steady stream of them could fill a queue of limited size and push
    // out events that matter.
    for (int i = 0; i < 10; ++i) {
        deliver({0xF8});
        deliver({0xFE});
    }
    EXPECT_EQ(in.MessageCount(), 0);
    handleNotices();
    EXPECT_EQ(notices, 0);

    // Time code quarter frames and start/stop are ordinary messages.
    deliver({0xF1, 0x20});
    // A clock byte between two wanted messages vanishes without disturbing either of them.
    deliver({0xF8});
    deliver({0xFA});
    handleNotices();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].MidiMessage, 0xF1);
    EXPECT_EQ(events[0].Data1, 0x20);
    EXPECT_EQ(events[1].MidiMessage, 0xFA);
}

TEST_F(InputQueueTest, SysexArrivesAsOneEventWithItsBytes) {
    const Bytes sysex = {0xF0, 0x42, 0x30, 0x00, 0x01, 0x51, 0x10, 0x7F, 0xF7};
    deliver(sysex);
    // A short message right after the sysex shows that the long message's bytes do not carry over
    // into the next event.
    deliver({0xB2, 6, 9});
    handleNotices();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].MidiMessage, 0xF0);
    EXPECT_EQ(events[0].Data1, 0);
    EXPECT_EQ(events[0].Data2, 0);
    EXPECT_EQ(events[0].Sysex, sysex);
    EXPECT_EQ(events[1].MidiMessage, 0xB2);
    EXPECT_TRUE(events[1].Sysex.empty());
}

TEST_F(InputQueueTest, ABurstRaisesOneNoticeThatTakesItAll) {
    // Capacity is left at its default here, so the test also needs that default to hold at least
    // 100 events.
    for (int i = 0; i < 100; ++i)
        deliver({0xB0, 6, static_cast<unsigned char>(i)});
    handleNotices();
    EXPECT_EQ(notices, 1);
    ASSERT_EQ(events.size(), 100u);
    EXPECT_EQ(events[99].Data2, 99);

    // Once a notice has been handled, the next event has to post a new one, or it would wait in
    // the queue unannounced.
    deliver({0xB0, 6, 1});
    handleNotices();
    EXPECT_EQ(notices, 2);
}

TEST_F(InputQueueTest, NoticeThatFindsTheQueueEmptyRaisesNothing) {
    deliver({0x90, 60, 1});
    // Takes the event by hand while its notice is still waiting in the event loop, so the notice
    // later finds nothing to announce.
    ASSERT_TRUE(in.GetMidiEvent());
    handleNotices();
    EXPECT_EQ(notices, 0);
}

TEST_F(InputQueueTest, CloseDiscardsWaitingEventsAndTheirNotice) {
    deliver({0x90, 60, 1});
    deliver({0x90, 61, 1});
    in.Close();
    EXPECT_EQ(in.MessageCount(), 0);
    EXPECT_FALSE(in.GetMidiEvent());
    EXPECT_FALSE(bus->deliver(0, {0x90, 62, 1}));
    // The notice posted before the close may still be in the event loop; handling it must not call
    // the handler.
    EXPECT_NO_THROW(handleNotices());
    EXPECT_EQ(notices, 0);

    // Reopened, the port starts with an empty queue, and the stale notice is gone.
    in.Open();
    EXPECT_EQ(in.MessageCount(), 0);
    // Being started does not survive a close, so each reopening needs its own Start.
    EXPECT_FALSE(in.IsStarted());
    in.Start();
    deliver({0x90, 63, 1});
    handleNotices();
    EXPECT_EQ(notices, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Data1, 63);
}

TEST_F(InputQueueTest, NothingIsQueuedUnlessStarted) {
    in.Stop();
    EXPECT_FALSE(in.IsStarted());
    // The helper asserts that the bus could deliver: a stopped port that is still open takes the
    // message and discards it, whereas a closed one makes deliver return false.
    deliver({0x90, 60, 1});
    EXPECT_EQ(in.MessageCount(), 0);

    in.Start();
    deliver({0x90, 61, 1});
    // Stop ends the intake but keeps what is already queued, so 61 still reaches the handler and
    // 62 does not.
    in.Stop();
    deliver({0x90, 62, 1});
    handleNotices();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Data1, 61);

    // Start and stop on a closed port change nothing.
    in.Close();
    in.Start();
    EXPECT_FALSE(in.IsStarted());
}

TEST_F(InputQueueTest, ReceivesOnlyFromTheSelectedDevice) {
    in.Close();
    in.SetDeviceID(1);
    in.Open();
    in.Start();
    // Device 0 was open in SetUp, so this also shows that closing let go of it.
    EXPECT_FALSE(bus->deliver(0, {0x90, 60, 1}));
    EXPECT_TRUE(bus->deliver(1, {0x90, 61, 1}));
    handleNotices();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Data1, 61);
}

} // namespace
