// The device boxes over the in-memory system: devices chosen and remembered by name, lists
// that follow the devices while the window runs, and the program's own port.
#include "support/FormFixture.h"

#include "core/DeviceNames.h"
#include "midi/DeviceWatch.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <QPointer>
#include <QTimer>

#include <string>

namespace {

using namespace std::chrono_literals;

const QString Virtual = QLatin1String(DeviceNames::VirtualPort);

class FormDevices : public FormFixture {
protected:
    static QStringList entries(const QComboBox* box) { return WindowSupport::Entries(box); }
    void clickField(const char* name = "DragTweak9") {
        QTest::mouseClick(field(name), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    }
    // The devices that what was sent since the last clear went to.
    std::vector<int> sentTo() const {
        std::vector<int> out;
        for (const auto& s : bus->sent())
            out.push_back(s.device);
        return out;
    }
    // Lets the notices of the device watch run.
    static void handleNotices() { QCoreApplication::processEvents(); }
};

TEST_F(FormDevices, StoredNameWinsOverTheNumberAndFindsTheDeviceUnderNewNumbers) {
    const struct {
        std::vector<std::string> devices;
        const char* name;
        const char* number;
        int index; // chosen entry, which is also the device opened
    } cases[] = {
        {{"Out A", "Out B"}, "Out B", "0", 1},
        {{"Out B", "Out A"}, "Out B", "1", 0},
        {{"Out A", "Out B"}, "Out A", "7", 0}, // a bad number is never looked at
        {{"x:x MIDI 1 20:0", "synth:synth MIDI 1 129:0"}, "synth:synth MIDI 1 128:0", "0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSupport::ClearSettings();
        bus->outputNames = c.devices;
        store("outname", c.name);
        store("out", c.number);
        TForm1& w = start(false);
        EXPECT_EQ(w.outbox->currentIndex(), c.index);
        EXPECT_EQ(w.outbox->currentText().toStdString(), c.devices[c.index]);
        clickField();
        EXPECT_EQ(sentTo(), std::vector<int>(3, c.index));
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        closeForm();
        bus->clearSent();
        // The device is remembered under the name it is listed by now.
        EXPECT_EQ(stored("outname").toStdString(), c.devices[c.index]);
    }
}

TEST_F(FormDevices, StoredNameNotListedIsKeptShownAsNotConnectedAndTakenWhenItComes) {
    store("outname", "Synth");
    store("out", "0");
    store("inname", "Synth out");
    store("in", "0");
    TForm1& w = start(false);
    // Nothing else is opened in its place, and start-up shows no error for it.
    EXPECT_EQ(w.outbox->currentText(), "Synth (not connected)");
    EXPECT_EQ(w.inbox->currentText(), "Synth out (not connected)");
    EXPECT_EQ(entries(w.outbox), (QStringList{"Out A", "Out B", "Synth (not connected)"}));
    EXPECT_FALSE(w.MidiOutput1->IsOpen());
    EXPECT_FALSE(w.MidiInput1->IsOpen());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(w.outbox->toolTip(), "MIDI output — memory: Synth (not connected)");

    clickField();
    EXPECT_EQ(errors, QStringList{"Synth is not connected."});
    EXPECT_TRUE(bus->sent().empty());
    errors.clear();

    // The device comes: the port takes it with no user action.
    bus->outputNames = {"Out A", "Synth", "Out B"};
    bus->inputNames = {"Synth out"};
    bus->announceChange();
    handleNotices();
    EXPECT_EQ(entries(w.outbox), (QStringList{"Out A", "Synth", "Out B"}));
    EXPECT_EQ(w.outbox->currentText(), "Synth");
    EXPECT_EQ(w.outbox->toolTip(), "MIDI output — memory: Synth");
    EXPECT_TRUE(w.MidiInput1->IsStarted());
    clickField();
    EXPECT_EQ(sentTo(), std::vector<int>(3, 1));
    ASSERT_TRUE(bus->deliver(0, {0xB9, 0x63, 0x02}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

    closeForm();
    EXPECT_EQ(stored("outname"), "Synth");
    EXPECT_EQ(stored("inname"), "Synth out");
}

TEST_F(FormDevices, SettingsWithoutNamesOpenByNumberAndAreStoredWithNamesAfter) {
    store("out", "1");
    store("in", "1");
    TForm1& w = start(false);
    EXPECT_EQ(w.outbox->currentText(), "Out B");
    EXPECT_TRUE(w.MidiOutput1->IsOpen());
    EXPECT_EQ(w.inbox->currentText(), "In B");
    EXPECT_TRUE(w.MidiInput1->IsStarted());
    closeForm();
    EXPECT_EQ(stored("out"), "1");
    EXPECT_EQ(stored("outname"), "Out B");
    EXPECT_EQ(stored("inname"), "In B");

    // A port whose number was refused stores no name.
    WindowSupport::ClearSettings();
    store("out", "9");
    start(false);
    EXPECT_EQ(errors, QStringList{"Invalid device ID."});
    closeForm();
    EXPECT_EQ(stored("outname"), "");
}

TEST_F(FormDevices, ChosenDeviceThatGoesIsShownNotConnectedRefusesSendsAndReconnectsWhenBack) {
    TForm1& w = start();
    bus->outputNames = {"Out A", "Out B", "Out C"};
    bus->announceChange();
    handleNotices();
    EXPECT_EQ(entries(w.outbox), (QStringList{"Out A", "Out B", "Out C"}));
    EXPECT_EQ(w.outbox->currentText(), "Out A");

    bus->outputNames = {"Out B", "Out C"};
    bus->inputNames = {"In B"};
    bus->announceChange();
    handleNotices();
    EXPECT_EQ(w.outbox->currentText(), "Out A (not connected)");
    EXPECT_EQ(w.inbox->currentText(), "In A (not connected)");
    EXPECT_FALSE(w.MidiOutput1->IsOpen());
    EXPECT_FALSE(w.MidiInput1->IsOpen());
    // One error box per user action, whatever the number of messages it would have sent.
    clickField();
    EXPECT_EQ(errors, QStringList{"Out A is not connected."});
    EXPECT_TRUE(bus->sent().empty());
    errors.clear();

    // Back at another number.
    bus->outputNames = {"Out B", "Out C", "Out A"};
    bus->inputNames = {"In B", "In A"};
    bus->announceChange();
    handleNotices();
    EXPECT_EQ(w.outbox->currentText(), "Out A");
    EXPECT_EQ(w.outbox->currentIndex(), 2);
    EXPECT_EQ(w.inbox->currentText(), "In A");
    clickField();
    EXPECT_EQ(sentTo(), std::vector<int>(3, 2));
    TDragTweak* wave = field("DragTweak38"); // ER-1 Synth 1 "wave", (2, 3)
    for (const Bytes& m : {Bytes{0xB9, 0x63, 0x02}, Bytes{0xB9, 0x62, 0x03}, Bytes{0xB9, 0x06, 1}})
        ASSERT_TRUE(bus->deliver(1, m));
    handleNotices();
    EXPECT_EQ(wave->Caption(), "tri");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormDevices, PickingAnEntryOpensTheDeviceOfItsNameNeverWhatStandsAtItsIndex) {
    TForm1& w = start();
    // The devices change before the box has heard of it.
    bus->outputNames = {"Out B", "Out A"};
    ASSERT_EQ(WindowSupport::ChooseDevice(w, w.outbox, "Out B"), 1); // device 0 now
    EXPECT_TRUE(w.MidiOutput1->IsOpen());
    clickField();
    EXPECT_EQ(sentTo(), std::vector<int>(3, 0));
    EXPECT_EQ(w.outbox->currentText(), "Out B");

    // A device that has gone: nothing opens, and the entry says so.
    bus->clearSent();
    bus->outputNames = {"Out B"};
    ASSERT_EQ(WindowSupport::ChooseDevice(w, w.outbox, "Out A"), 1); // still listed in the box
    EXPECT_FALSE(w.MidiOutput1->IsOpen());
    EXPECT_EQ(w.outbox->currentText(), "Out A (not connected)");
    clickField();
    EXPECT_EQ(errors, QStringList{"Out A is not connected."});
    EXPECT_TRUE(bus->sent().empty());
}

TEST_F(FormDevices, OwnPortIsOfferedWhereTheSystemHasOneAndRememberedByName) {
    TForm1& plain = start(false);
    EXPECT_FALSE(entries(plain.outbox).contains(Virtual));
    EXPECT_FALSE(entries(plain.inbox).contains(Virtual));
    closeForm();

    bus->virtualPorts = true;
    TForm1& w = start(false);
    EXPECT_EQ(entries(w.outbox), (QStringList{"Out A", "Out B", Virtual}));
    EXPECT_EQ(entries(w.inbox), (QStringList{"In A", "In B", Virtual}));
    ASSERT_GE(WindowSupport::ChooseDevice(w, w.outbox, Virtual), 0);
    ASSERT_GE(WindowSupport::ChooseDevice(w, w.inbox, Virtual), 0);
    EXPECT_TRUE(w.MidiOutput1->IsVirtual());
    clickField();
    EXPECT_EQ(sentTo(), std::vector<int>(3, MemoryMidiBus::VirtualDevice));
    EXPECT_TRUE(bus->deliver(MemoryMidiBus::VirtualDevice, {0xB9, 0x63, 0x02}));
    closeForm();
    EXPECT_EQ(stored("outname"), Virtual);
    EXPECT_EQ(stored("inname"), Virtual);

    TForm1& again = start(false);
    EXPECT_EQ(again.outbox->currentText(), Virtual);
    EXPECT_TRUE(again.MidiOutput1->IsVirtual());
    EXPECT_TRUE(again.MidiInput1->IsStarted());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// Notes the poll timer: the timer of the poll interval whose tick made the boxes list anew.
class PollTimerSpy : public QObject {
public:
    PollTimerSpy() { QCoreApplication::instance()->installEventFilter(this); }
    ~PollTimerSpy() override { QCoreApplication::instance()->removeEventFilter(this); }
    QPointer<QTimer> timer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            if (auto* t = qobject_cast<QTimer*>(watched); t && t->interval() == DeviceWatch::PollMs)
                timer = t;
        return false;
    }
};

TEST_F(FormDevices, SystemThatDoesNotReportChangesIsPolledOnlyWhileTheWindowIsShown) {
    bus->reportsChanges = false;
    TForm1& w = start();
    PollTimerSpy spy;
    bus->outputNames = {"Out A", "Out B", "Out C"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.outbox->count() == 3; }, DeviceWatch::PollMs + 500));
    ASSERT_NE(spy.timer, nullptr) << "the lists were not polled";

    // Hidden, nothing is left to poll: the timer stands, and the lists stay as they were.
    w.hide();
    bus->outputNames = {"Out A"};
    EXPECT_FALSE(spy.timer->isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.outbox->count(), 3);
    // Shown again, it looks at once, and polls on.
    w.show();
    handleNotices();
    EXPECT_EQ(entries(w.outbox), (QStringList{"Out A"}));
    EXPECT_TRUE(spy.timer->isActive());
}

} // namespace
