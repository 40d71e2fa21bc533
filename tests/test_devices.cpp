/*
 * Runs Devices with real TMidiOutput and TMidiInput objects whose ports come from an in-memory
 * system. A test sets the device names or refusals on the shared bus, calls a Choose method or
 * Refresh, and then reads the outcome from the link's state and from the port itself. The choice
 * is kept apart from the connection, so a name stays chosen while its device is away.
 */
#include "core/DeviceLink.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "session/Devices.h"
#include "support/MemoryMidiBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using State = DeviceLink::State;

// The session's devices over the in-memory system, without a window.
class DevicesTest : public ::testing::Test {
protected:
    DevicesTest() {
        // The members are built before this body runs, so the lambda can count in changes; a
        // signal emitted while Devices was being built is not counted.
        QObject::connect(&devices, &Devices::changed, [this] { ++changes; });
    }
    static std::shared_ptr<MemoryMidiBus> makeBus() {
        auto bus = std::make_shared<MemoryMidiBus>();
        bus->outputNames = {"Out A", "Out B"};
        bus->inputNames = {"In A"};
        return bus;
    }
    // The order of these members matters: the system needs the bus, the ports come from the
    // system, and devices takes all three. They are destroyed in reverse, so devices goes first.
    std::shared_ptr<MemoryMidiBus> bus = makeBus();
    MemoryMidiSystem system{bus};
    TMidiOutput output{system.makeOutput()};
    TMidiInput input{system.makeInput()};
    Devices devices{system, output, input};
    int changes = 0;
};

TEST_F(DevicesTest, AChoiceByNameOpensTheDeviceOrSaysWhyNot) {
    struct Case {
        const char* name;
        std::vector<int> unopenable;
        State state;
        bool open, retrying; // retried once the devices are looked at again
    };
    const Case cases[] = {
        {"Out B", {}, State::Connected, true, false},
        {"Out C", {}, State::NotListed, false, false},
        {"", {}, State::NoneChosen, false, false},
        {"Out A", {0}, State::Refused, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the choice, because ChooseOutput tries to open at once. The numbers are
        // positions in outputNames, so {0} refuses Out A.
        bus->unopenableOutputs = c.unopenable;
        const int before = changes;
        devices.ChooseOutput(QString::fromLatin1(c.name));
        EXPECT_EQ(devices.OutputChoice(), QString::fromLatin1(c.name));
        EXPECT_EQ(devices.OutputLink().state(), c.state);
        EXPECT_EQ(output.IsOpen(), c.open);
        if (c.open) {
            EXPECT_EQ(output.ProductName(), QString::fromLatin1(c.name));
        }
        EXPECT_GT(changes, before);
        // A second look with nothing changed must keep the state: a refused output stays refused
        // and a connected one stays connected.
        devices.Refresh();
        EXPECT_EQ(devices.OutputLink().state(), c.state);
        EXPECT_EQ(devices.Retrying(), c.retrying);
    }
}

TEST_F(DevicesTest, ADeviceChosenWhileAwayIsTakenWhenItComesAndLetGoWhenItGoes) {
    devices.ChooseInput(QStringLiteral("Keys"));
    EXPECT_EQ(devices.InputLink().state(), State::NotListed);
    bus->inputNames = {"In A", "Keys"};
    devices.Refresh();
    EXPECT_EQ(devices.InputLink().state(), State::Connected);
    EXPECT_TRUE(input.IsStarted());
    // The 1 is the position of Keys in the new inputNames. The bytes are a note-on, which must
    // reach the started input as one message.
    EXPECT_TRUE(bus->deliver(1, {0x90, 60, 1}));
    EXPECT_EQ(input.MessageCount(), 1);

    bus->inputNames = {"In A"};
    devices.Refresh();
    EXPECT_EQ(devices.InputLink().state(), State::NotListed);
    EXPECT_FALSE(input.IsOpen());
    EXPECT_EQ(devices.InputChoice(), QStringLiteral("Keys")); // kept, to be taken again
}

TEST_F(DevicesTest, TheControllerHasNoPortUntilADeviceIsChosenForIt) {
    int made = 0;
    std::unique_ptr<TMidiInput> port;
    // Devices gets a factory and not a port, and made shows when it is called. The port stays
    // owned here; devices receives only the pointer.
    devices.AddController([&] {
        ++made;
        port = std::make_unique<TMidiInput>(system.makeInput());
        return port.get();
    });
    devices.ChooseController(QString());
    EXPECT_EQ(made, 0);
    EXPECT_EQ(devices.ControllerLink().state(), State::NoneChosen);
    devices.ChooseController(QStringLiteral("In A"));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(devices.ControllerChoice(), QStringLiteral("In A"));
    EXPECT_EQ(devices.ControllerLink().state(), State::Connected);
}

} // namespace
