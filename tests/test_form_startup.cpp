#include "support/FormFixture.h"

#include "core/StoredSettings.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>

#include <string>

namespace {

class FormStartup : public FormFixture {
protected:
    void clearStored() { WindowSupport::ClearSettings(); }

    // What the window shows for a stored setting: the box's selected index, or the hint tick.
    int shown(const QString& key) const {
        if (key == "out")
            return form->outbox->currentIndex();
        if (key == "in")
            return form->inbox->currentIndex();
        if (key == "ea1ch")
            return form->channel->currentIndex();
        if (key == "ea1ch2")
            return form->channel2->currentIndex();
        if (key == "er1ch")
            return form->erchannel->currentIndex();
        // Any key not matched above ends here, so a misspelt key in a case table would silently be
        // compared with the hint box.
        return form->showhint1->isChecked() ? 1 : 0;
    }

    // Clicking a field is enough to make it transmit: the output test counts three messages for
    // each click, without any change of value.
    void clickField(const char* name) {
        QTest::mouseClick(field(name), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    }

    // Lets the input port's notice run, as the event loop would.
    static void deliverNotices() { QCoreApplication::processEvents(); }
};

// The output's number is stored whatever it is; an input no device was chosen for stores
// none, so that the next start opens no input the user did not choose (it may be the
// controller's device).
TEST_F(FormStartup, FirstStartOpensNothingAndShutdownStoresTheLastListedOutputButNoInput) {
    const struct {
        std::vector<std::string> devices;
        const char* lastListed;
    } cases[] = {{{"Out A", "Out B"}, "1"}, {{"Only"}, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastListed);
        clearStored();
        bus->outputNames = c.devices;
        bus->inputNames = c.devices;
        TForm1& w = start(false);
        EXPECT_EQ(w.outbox->count(), int(c.devices.size()));
        EXPECT_EQ(w.outbox->itemText(0), QString::fromStdString(c.devices[0]));
        EXPECT_EQ(w.inbox->count(), int(c.devices.size()));
        EXPECT_EQ(w.outbox->currentIndex(), -1);
        EXPECT_EQ(w.inbox->currentIndex(), -1);
        EXPECT_FALSE(w.MidiOutput1->IsOpen());
        EXPECT_FALSE(w.MidiInput1->IsOpen());
        EXPECT_EQ(w.channel->currentIndex(), 0);
        EXPECT_EQ(w.channel2->currentIndex(), 1);
        EXPECT_EQ(w.erchannel->currentIndex(), 9);
        EXPECT_EQ(w.channel->currentText(), " 1");
        EXPECT_EQ(w.erchannel->currentText(), " 10");
        EXPECT_TRUE(w.showhint1->isChecked());
        EXPECT_TRUE(w.HintsShown());
        EXPECT_EQ(w.currentGroup, group("ea1part1"));
        EXPECT_EQ(w.engine.Channel, 0);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

        closeForm();
        EXPECT_EQ(stored("out"), c.lastListed);
        EXPECT_EQ(stored("in"), QString());
        EXPECT_EQ(stored("ea1ch"), "0");
        EXPECT_EQ(stored("ea1ch2"), "1");
        EXPECT_EQ(stored("er1ch"), "9");
        EXPECT_EQ(stored("hint"), "1");
        EXPECT_TRUE(bus->sent().empty());
    }

    // The next start opens the output that the first one stored, and no input.
    TForm1& again = start(false);
    EXPECT_EQ(again.outbox->currentIndex(), 0);
    EXPECT_TRUE(again.MidiOutput1->IsOpen());
    EXPECT_EQ(again.inbox->currentIndex(), -1);
    EXPECT_FALSE(again.MidiInput1->IsOpen());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

    // An input chosen is stored by its name and its number, and opened at the next start.
    choose(again.inbox, 0);
    ASSERT_TRUE(again.MidiInput1->IsStarted());
    closeForm();
    EXPECT_EQ(stored("in"), "0");
    EXPECT_EQ(stored("inname"), "Only");
    TForm1& third = start(false);
    EXPECT_EQ(third.inbox->currentIndex(), 0);
    EXPECT_TRUE(third.MidiInput1->IsStarted());
}

// The window comes before MIDI: built, it has no port and has sent nothing; shown, it opens
// the devices once drawn, and the stored device's error box opens over the shown window.
TEST_F(FormStartup, DevicesOpenOnceTheWindowIsDrawnAndNothingGoesOutBefore) {
    for (const bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst);
        WindowSupport::StoreSetting(StoredSettings::KeyOut, QStringLiteral("0"));
        WindowSupport::StoreSetting(StoredSettings::KeyIn, QStringLiteral("7"));
        errors.clear();
        bool visibleAtError = false;
        form = std::make_unique<TForm1>(std::make_unique<MemoryMidiSystem>(bus), libraryFolder(),
                                        &prompts);
        EXPECT_FALSE(form->DevicesOpen());
        EXPECT_EQ(form->MidiOutput1, nullptr);
        EXPECT_EQ(form->outbox->count(), 0);
        // A key played before the devices are open goes nowhere.
        QTest::keyClick(form.get(), Qt::Key_Z);
        if (shownFirst)
            form->show();
        bool ran = false;
        form->WhenDevicesOpen([&] {
            ran = true;
            visibleAtError = form->isVisible();
        });
        WindowSupport::WaitForDevices(*form);
        EXPECT_TRUE(ran);
        EXPECT_EQ(visibleAtError, shownFirst);
        EXPECT_TRUE(bus->sent().empty());
        EXPECT_TRUE(form->MidiOutput1->IsOpen());
        EXPECT_EQ(form->outbox->currentText(), QStringLiteral("Out A"));
        EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid device ID.")});
        closeForm();
    }
}

TEST_F(FormStartup, MachineWithoutDevicesStillOpensTheWindow) {
    bus->outputNames.clear();
    bus->inputNames.clear();
    TForm1& w = start(false);
    EXPECT_EQ(w.outbox->count(), 0);
    EXPECT_EQ(w.inbox->count(), 0);
    EXPECT_FALSE(w.MidiOutput1->IsOpen());
    EXPECT_FALSE(w.MidiInput1->IsOpen());
    EXPECT_EQ(w.erchannel->currentIndex(), 9);

    // Ports without devices write no device number: a device chosen in an earlier run stays
    // remembered (and is reported missing like any vanished device), nothing else is invented.
    store(QStringLiteral("out"), QStringLiteral("3"));
    // The 3 was stored while the window was open, so it can survive this close only if closing
    // leaves the key alone. Storing it before the first start would have mixed the error for a
    // missing device into the checks above.
    closeForm();
    EXPECT_EQ(stored(QStringLiteral("out")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("in")), QString());
    start(false);
    // One error, not two: "out" names device 3 on an empty list, while "in" was never written and
    // so selects nothing.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid device ID.")});
}

TEST_F(FormStartup, ChannelIndexOutsideTheBoxLeavesNoSelectionAndIsStoredAsMinusOne) {
    // The box has 16 entries, indexes 0 to 15, so 16 is the first value outside it. The 7 for the
    // other box is valid and shows that one bad index does not disturb the rest.
    store("ea1ch", "16");
    store("er1ch", "7");
    TForm1& w = start(false);
    EXPECT_EQ(w.channel->currentIndex(), -1);
    EXPECT_EQ(w.channel2->currentIndex(), 1);
    EXPECT_EQ(w.erchannel->currentIndex(), 7);
    // Restoring the boxes gives the keyboard player no channel.
    EXPECT_EQ(w.engine.Channel, 0);
    EXPECT_TRUE(errors.isEmpty());
    closeForm();
    // The box's current index is what gets saved, so the original 16 is lost and replaced by -1.
    // The same text is a valid number on the next start and again means no selection, not the
    // default.
    EXPECT_EQ(stored("ea1ch"), "-1");
    EXPECT_EQ(stored("ea1ch2"), "1");
}

TEST_F(FormStartup, StoredHintOffStartsWithoutHintsUntilTheBoxIsTicked) {
    store("hint", "0");
    TForm1& w = start(false);
    EXPECT_FALSE(w.showhint1->isChecked());
    EXPECT_FALSE(w.HintsShown());

    // Sends the tooltip event straight to the box, so the result does not depend on a hovering
    // mouse or a delay. The event needs the same point twice, in the widget's coordinates and in
    // the screen's.
    auto askForHint = [&] {
        const QPoint at(10, 10);
        QHelpEvent help(QEvent::ToolTip, at, w.outbox->mapToGlobal(at));
        QApplication::sendEvent(w.outbox, &help);
    };
    // QToolTip is shared by the whole application, so a tip left from elsewhere would make the
    // check for "no hint" fail.
    QToolTip::hideText();
    askForHint();
    EXPECT_FALSE(QToolTip::isVisible());

    QTest::mouseClick(w.showhint1, Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
    EXPECT_TRUE(w.showhint1->isChecked());
    EXPECT_TRUE(w.HintsShown());
    askForHint();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "MIDI output — memory");
    QToolTip::hideText();

    closeForm();
    EXPECT_EQ(stored("hint"), "1");
}

TEST_F(FormStartup, StoredTextsReadAsDecimalOrHexadecimalElseTheDefault) {
    // The whole text must be a number, or the key's default applies: "12abc" gives 9, not 12.
    // Hexadecimal needs a prefix, so "abc" also gives 9 although its letters are hexadecimal
    // digits, while "$F" gives 15. 99999999999 does not fit in 32 bits and counts as unreadable.
    // "-1" does read as a number, so it leaves no selection instead of falling back to 9. For the
    // hint, any number other than 0 ticks the box, as "2" does.
    const struct {
        const char* key;
        const char* text;
        int shown; // selected index, or 1/0 for the hint box
    } cases[] = {
        {"er1ch", "12", 12},
        {"er1ch", "0x1", 1},
        {"er1ch", "$1", 1},
        {"er1ch", "$F", 15},
        {"er1ch", "0xc", 12},
        {"er1ch", "abc", 9},
        {"er1ch", "", 9},
        {"er1ch", "12abc", 9},
        {"er1ch", "99999999999", 9},
        {"er1ch", "-1", -1},
        {"ea1ch2", "0x0", 0},
        {"ea1ch2", "x", 1},
        // "in" is a 16-bit device number: 65537 names device 1.
        {"out", "$1", 1},
        {"in", "0x1", 1},
        {"in", "65537", 1},
        {"out", "abc", -1},
        {"hint", "0x0", 0},
        {"hint", "abc", 1},
        {"hint", "", 1},
        {"hint", "2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = \"" + c.text + "\"");
        // The previous pass saved a value for every box on closing. Left in place, those values
        // would hide whether a key without a stored text gets its default.
        clearStored();
        errors.clear();
        store(c.key, c.text);
        start(false);
        EXPECT_EQ(shown(c.key), c.shown);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        closeForm();
    }
}

TEST_F(FormStartup, StoredDeviceBeyondTheListShowsOneErrorAndStartUpCarriesOn) {
    const struct {
        const char* out;
        const char* in;
        int errorCount;
        int outIndex;
        bool outOpen;
        int inIndex;
        bool inStarted;
        const char* storedOut; // after closing: the ports' numbers
        const char* storedIn;  // -2 for none: a number that opened nothing is put aside
    } cases[] = {
        {"5", "0", 1, -1, false, 0, true, "1", "0"},
        {"0", "7", 1, 0, true, -1, false, "0", "-2"},
        // The input number is 16-bit unsigned: -1 is device 65535.
        {"0", "-1", 1, 0, true, -1, false, "0", "-2"},
        {"5", "7", 2, -1, false, -1, false, "1", "-2"},
        // -1 names the system's mapper: accepted, listed nowhere, and nothing opens.
        {"-1", "0", 0, -1, false, 0, true, "-1", "0"},
    };
    writeLibrary("[patch]\nbass=00\nlead=01\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("out ") + c.out + ", in " + c.in);
        clearStored();
        errors.clear();
        store("out", c.out);
        store("in", c.in);
        store("ea1ch", "3");
        store("hint", "0");
        TForm1& w = start(false);
        EXPECT_EQ(errors, QStringList(c.errorCount, QStringLiteral("Invalid device ID.")));
        EXPECT_EQ(w.outbox->currentIndex(), c.outIndex);
        EXPECT_EQ(w.MidiOutput1->IsOpen(), c.outOpen);
        EXPECT_EQ(w.inbox->currentIndex(), c.inIndex);
        EXPECT_EQ(w.MidiInput1->IsStarted(), c.inStarted);
        // Everything after the refused selection still happened.
        EXPECT_EQ(w.channel->currentIndex(), 3);
        EXPECT_EQ(w.channel2->currentIndex(), 1);
        EXPECT_EQ(w.erchannel->currentIndex(), 9);
        EXPECT_EQ(w.Lookup(3, 8), field("DragTweak9"));
        EXPECT_EQ(w.ea1synth12->count(), 2);
        EXPECT_EQ(w.currentGroup, group("ea1part1"));
        EXPECT_FALSE(w.HintsShown());
        closeForm();
        EXPECT_EQ(stored("out"), c.storedOut);
        EXPECT_EQ(stored("in"), c.storedIn);
    }
}

TEST_F(FormStartup, ChoosingAnotherOutputClosesTheOldOneAndLaterMessagesGoThere) {
    TForm1& w = start();
    clickField("DragTweak9");
    auto devices = [&] {
        std::vector<int> out;
        for (const auto& s : bus->sent())
            out.push_back(s.device);
        return out;
    };
    // One click sends one NRPN sequence, which takes three control change messages, so device 0
    // appears three times.
    EXPECT_EQ(devices(), (std::vector<int>{0, 0, 0}));

    bus->clearSent();
    choose(w.outbox, 1);
    // Selecting on a port still open would have been refused.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(w.MidiOutput1->DeviceID(), 1);
    EXPECT_TRUE(w.MidiOutput1->IsOpen());
    clickField("DragTweak9");
    clickField("DragTweak38");
    // Two clicks of three messages each: all six must go to device 1, with none left for device 0.
    EXPECT_EQ(devices(), std::vector<int>(6, 1));

    // A device that will not open: the box shows it, the port stays closed, sending fails.
    bus->clearSent();
    bus->unopenableOutputs = {0};
    choose(w.outbox, 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_FALSE(w.MidiOutput1->IsOpen());
    clickField("DragTweak9");
    // One click gives one error, although its sequence would have had three messages.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(bus->sent().empty());

    closeForm();
    // The chosen number is saved even though that device could not be opened, so the choice is not
    // lost.
    EXPECT_EQ(stored("out"), "0");
}

TEST_F(FormStartup, ChangingTheInputDeviceDropsWaitingEventsAndListensToTheNewOne) {
    TForm1& w = start();
    TDragTweak* wave = field("DragTweak38"); // ER-1 Synth 1 "wave", (2, 3)
    // Controllers 0x63 and 0x62 select the parameter address (2, 3) and 0x06 carries the value 1,
    // which the field shows as "tri". Status 0xB9 is a control change on channel 10, matching the
    // default index 9 of the ER-1 box.
    const std::vector<Bytes> toTri = {{0xB9, 0x63, 0x02}, {0xB9, 0x62, 0x03}, {0xB9, 0x06, 0x01}};
    for (const auto& m : toTri)
        ASSERT_TRUE(bus->deliver(0, m));
    // Delivery only queues the messages; the field changes when the event loop runs. Running it
    // before the switch would use up the three events and leave nothing to drop.
    EXPECT_EQ(w.MidiInput1->MessageCount(), 3);

    choose(w.inbox, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_TRUE(w.MidiInput1->IsStarted());
    EXPECT_EQ(w.MidiInput1->MessageCount(), 0);
    // A notice for the dropped events may still be pending. Running it now must find an empty
    // queue and leave the field at "sin".
    deliverNotices();
    EXPECT_EQ(wave->Caption(), "sin");

    EXPECT_FALSE(bus->deliver(0, toTri[0]));
    for (const auto& m : toTri)
        ASSERT_TRUE(bus->deliver(1, m));
    deliverNotices();
    EXPECT_EQ(wave->Caption(), "tri");
    // Received values must not be sent out again, or two connected devices could echo each other.
    EXPECT_TRUE(bus->sent().empty());

    closeForm();
    EXPECT_EQ(stored("in"), "1");
}

TEST_F(FormStartup, KeyPressedOnTheDeviceBoxReachesTheKeyboardPlayer) {
    TForm1& w = start();
    w.outbox->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.outbox);
    QTest::keyPress(w.outbox, Qt::Key_Z);
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][0], 0x90); // the player has no channel yet: channel 1
    EXPECT_EQ(out[0][1], 36);   // Z at octave 3
    // The velocity is checked as a range because it is not one fixed value.
    EXPECT_GE(out[0][2], 90);
    EXPECT_LE(out[0][2], 110);
    QTest::keyRelease(w.outbox, Qt::Key_Z);
    out = sent();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], (Bytes{0x80, 36, 0}));
    // A combo box normally uses typed letters to search its items, so the unchanged index shows
    // that the key did not also move the selection.
    EXPECT_EQ(w.outbox->currentIndex(), 0);
}

TEST_F(FormStartup, ControlsOutsideTheGroupsStandWhereTheLayoutPutsThem) {
    TForm1& w = start(false);
    EXPECT_EQ(w.windowTitle(), "Morvish pad");
    // The table holds pointers to the window's controls, so it can be built only after start().
    const struct {
        QWidget* widget;
        QRect geometry;
        const char* hint;
    } cases[] = {
        {w.outbox, {38, 2, 185, 21}, "MIDI output — memory"},
        {w.inbox, {280, 2, 185, 21}, "MIDI input — memory"},
        {w.channel, {535, 3, 49, 21}, "MIDI Channel of EA-1 part 1"},
        {w.channel2, {647, 3, 49, 21}, "MIDI channel of EA-1 part 2"},
        {w.erchannel, {648, 26, 49, 21}, "MIDI channel of ER-1"},
        {w.contfire, {584, 72, 97, 17}, "send NRPN continuously as parameter is edited"},
        {w.showhint1, {586, 136, 97, 17}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        if (qobject_cast<QCheckBox*>(c.widget)) {
            // A check box is as wide as its text needs, where the font's text is wider.
            EXPECT_EQ(c.widget->pos(), c.geometry.topLeft());
            EXPECT_EQ(c.widget->height(), c.geometry.height());
            EXPECT_GE(c.widget->width(), c.geometry.width());
        } else {
            EXPECT_EQ(c.widget->geometry(), c.geometry);
        }
        EXPECT_EQ(c.widget->toolTip(), c.hint);
    }
    EXPECT_EQ(w.contupdate->geometry(), QRect(584, 89, 120, 12));
    EXPECT_FALSE(w.contupdate->toolTip().isEmpty());
    EXPECT_EQ(w.contfire->text(), "Continuous Fire");
    EXPECT_EQ(w.contupdate->text(), "Continuous Update");
    EXPECT_TRUE(w.contfire->isChecked());
    EXPECT_TRUE(w.contupdate->isChecked());
    EXPECT_FALSE(w.Button1->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.contupdate);
    for (QComboBox* box : {w.channel, w.channel2, w.erchannel}) {
        ASSERT_EQ(box->count(), 16);
        EXPECT_EQ(box->itemText(0), " 1");
        EXPECT_EQ(box->itemText(15), " 16");
    }

    // Tab walks the boxes in the layout's order.
    w.channel->setFocus();
    const QWidget* order[] = {w.channel2, w.erchannel, w.inbox, w.outbox, w.contfire, w.contupdate};
    for (const QWidget* next : order) {
        // The key goes to whichever widget has the focus, so the walk follows the real chain, and
        // the first wrong stop is reported at its own step. The starting box is not in the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

TEST_F(FormStartup, HiddenButtonListsTheControlKindsOfTheFirstGroup) {
    TForm1& w = start(false);
    // The button is invisible and cannot be clicked with the mouse, so its handler is called
    // directly.
    w.Button1Click();
    QStringList expected(17, QStringLiteral("TLabel"));
    expected += QStringList(17, QStringLiteral("TDragTweak"));
    // The answer is a single text with one line per control: 17 labels first, then 17 fields, 34
    // lines in that order.
    EXPECT_EQ(questions, QStringList{expected.join('\n')});
    EXPECT_EQ(questionKinds, std::vector<int>{0});
}

} // namespace
