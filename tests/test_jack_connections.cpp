// The window's devices over a private JACK server with stand-in clients: remembered by name
// across restarts, followed as clients come and go, never the program's own ports, and the
// program's own port offered to other programs.
#include "jack/JackServer.h"
#include "support/JackWindowFixture.h"

#include "core/DeviceNames.h"

#include <jack/jack.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// Doubles as the entry text to choose in both boxes and as the value expected in the stored
// outname.
const QString Virtual = QLatin1String(DeviceNames::VirtualPort);
constexpr auto Within = 2s; // how soon the boxes follow the clients

// A plain JACK client of the test's, to look at ports and connections as any program can.
class Observer {
public:
    // JackNoStartServer keeps libjack from launching a server of its own. With none running the
    // client is null, so a test checks valid() before it calls the other methods.
    Observer() : client_(jack_client_open("observer", JackNoStartServer, nullptr)) {}
    ~Observer() {
        if (client_)
            jack_client_close(client_);
    }
    bool valid() const { return client_ != nullptr; }
    // The pattern is a regular expression over full "client:port" names, and the flags of 0 let
    // both directions through, so one call returns inputs and outputs together.
    std::vector<std::string> ports(const char* pattern) const {
        std::vector<std::string> out;
        // A null array means no match and leaves the result empty. The names are copied into
        // strings before the array is freed.
        if (const char** p = jack_get_ports(client_, pattern, JACK_DEFAULT_MIDI_TYPE, 0)) {
            for (const char** q = p; *q; ++q)
                out.emplace_back(*q);
            jack_free(p);
        }
        std::sort(out.begin(), out.end()); // PipeWire lists them in another order than jackd
        return out;
    }
    // An empty result stands for a port without connections and also for a name the server does
    // not know.
    std::vector<std::string> connections(const std::string& port) const {
        std::vector<std::string> out;
        jack_port_t* p = jack_port_by_name(client_, port.c_str());
        if (!p)
            return out;
        // This call, unlike jack_port_get_connections, also answers for ports that belong to
        // another client, which is what the observer asks about.
        if (const char** c = jack_port_get_all_connections(client_, p)) {
            for (const char** q = c; *q; ++q)
                out.emplace_back(*q);
            jack_free(c);
        }
        return out;
    }
    // JACK wants the output port first and the input port second. A connection that already exists
    // gives a nonzero code, so it counts as false here.
    bool connect(const std::string& from, const std::string& to) {
        return jack_connect(client_, from.c_str(), to.c_str()) == 0;
    }

private:
    jack_client_t* client_;
};

class JackConnections : public JackTest, public JackWindowFixture {
protected:
    void TearDown() override { TearDownWindow(); }

    static QStringList entries(const QComboBox* box) { return WindowSupport::Entries(box); }
    static std::string listed(const QComboBox* box) {
        return entries(box).join(", ").toStdString();
    }

    // The click presses and lets go at one point with no drag between, so the field sends the
    // value it already has.
    void release(const char* name = "DragTweak35") {
        TDragTweak* f = field(name);
        QTest::mouseClick(f, Qt::LeftButton, {}, f->rect().center());
    }
    // What a release of ER-1 Synth 1 "pitch" sends.
    std::vector<Message> pitchSequence() const {
        // The position is read at the time of the call, so compare before the field moves again.
        // At 77 the sequence is B9 63 02, B9 62 02, B9 06 4D: three messages, hence the 3 passed
        // to receivedByInstrument.
        return nrpnSequence(0xB9, 2, {{2, field("DragTweak35")->Position()}});
    }
    // Starts the window again on the stored settings, its old one closed first.
    void restart() {
        // A plain assignment would build the new window while the old one still lived, before
        // closing it had stored its settings. Where a test has already closed the window, this
        // does nothing.
        form.reset();
        form = WindowSupport::StartWindow(std::make_unique<JackMidiSystem>(), dir.path(), &prompts);
        form->show();
        // A failed ASSERT leaves just this helper, so callers check HasFatalFailure() before they
        // go on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
};

TEST_F(JackConnections, RestartAfterAnotherClientWentFindsTheRememberedOneByName) {
    auto first = MakeStandIn("first");
    instrument = MakeStandIn("second");
    SetUpWindow();
    ASSERT_FALSE(HasFatalFailure());
    connectInstrument();
    ASSERT_FALSE(HasFatalFailure());
    const QString before = form->outbox->currentText();
    const int indexBefore = form->outbox->currentIndex();
    form.reset();
    // Closing the window has stored both name and number. If the number was 3, the device sits at
    // 2 after the restart, so loading by number would miss it and the name has to win.
    EXPECT_EQ(WindowSupport::StoredSetting("outname"), "second:in");
    EXPECT_EQ(WindowSupport::StoredSetting("inname"), "second:out");
    EXPECT_EQ(WindowSupport::StoredSetting("out"), QString::number(indexBefore));

    first.reset(); // every device after it moves up one number
    restart();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(form->outbox->currentText(), before);
    EXPECT_EQ(form->outbox->currentIndex(), indexBefore - 1) << listed(form->outbox);
    waitUntilInstrumentConnected();
    ASSERT_FALSE(HasFatalFailure());
    release();
    EXPECT_EQ(receivedByInstrument(3), pitchSequence());
    // The first message of an NRPN is enough to prove the input works: 0x63 is controller 99, the
    // high half of the number, and the 9 in 0xB9 is the channel index asked for below.
    ASSERT_TRUE(instrument->Send({0xB9, 0x63, 0x02}));
    EXPECT_TRUE(HandleEventsUntil([&] { return form->rxNrpnMsb(9) == 2; }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(JackConnections, SettingsWithoutNamesStillLoadByNumber) {
    instrument = MakeStandIn("standin");
    SetUpWindow();
    ASSERT_FALSE(HasFatalFailure());
    const int out = form->outbox->findText("standin:in");
    const int in = form->inbox->findText("standin:out");
    ASSERT_GE(out, 0) << listed(form->outbox);
    ASSERT_GE(in, 0) << listed(form->inbox);
    // The window goes before the settings are cleared; closed afterwards, it would write the names
    // back and the test would no longer load by number.
    form.reset();
    WindowSupport::ClearSettings();
    WindowSupport::StoreSetting("out", QString::number(out));
    WindowSupport::StoreSetting("in", QString::number(in));

    restart();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(form->outbox->currentText(), "standin:in");
    EXPECT_TRUE(form->MidiInput1->IsStarted());
    release();
    EXPECT_EQ(receivedByInstrument(3), pitchSequence());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(JackConnections, ProgramHasOneReadableClientAndIsNeverListedOrWiredToItself) {
    instrument = MakeStandIn("standin");
    SetUpWindow();
    ASSERT_FALSE(HasFatalFailure());
    Observer observer;
    ASSERT_TRUE(observer.valid());
    // The list is sorted, so "in" comes before "out" whatever order the server gives.
    EXPECT_EQ(observer.ports("^Morvish pad"),
              (std::vector<std::string>{"Morvish pad:in", "Morvish pad:out"}));
    for (const QComboBox* box : {form->outbox, form->inbox})
        for (const QString& entry : entries(box))
            EXPECT_FALSE(entry.startsWith("Morvish pad:")) << listed(box);

    // Every entry chosen in turn, the virtual port included: never a connection to itself.
    for (int i = 0; i < form->outbox->count(); ++i) {
        WindowSupport::ChooseDevice(*form, form->outbox, form->outbox->itemText(i));
        // The remainder wraps round when there are fewer inputs than outputs: with 3 outputs and 2
        // inputs the pairs are 0-0, 1-1 and 2-0.
        WindowSupport::ChooseDevice(*form, form->inbox,
                                    form->inbox->itemText(i % form->inbox->count()));
        // A connection to itself could run just from the program's output to its input, so looking
        // at the output's side is enough.
        for (const std::string& c : observer.connections("Morvish pad:out"))
            EXPECT_NE(c.rfind("Morvish pad:", 0), 0u) << c;
    }

    // A second instance gets the name JACK gives it, and the same two ports.
    JackMidiSystem second;
    auto output = second.makeOutput();
    // The count is not used; the call has the second system deal with the server before its client
    // name is read.
    output->portCount();
    const std::string name = second.clientName();
    EXPECT_NE(name, "Morvish pad");
    // rfind from position 0 can match at the very start or not at all, so a result of 0 means
    // "starts with". A name such as "Morvish pad-01" passes.
    EXPECT_EQ(name.rfind("Morvish pad", 0), 0u) << name;
    // The caret and the colon pin the whole client name, which keeps the first instance's ports
    // out of the result.
    EXPECT_EQ(observer.ports(("^" + name + ":").c_str()),
              (std::vector<std::string>{name + ":in", name + ":out"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(JackConnections, ClientStartedLaterIsListedWithinTwoSecondsAndCanBeChosen) {
    instrument = MakeStandIn("standin");
    SetUpWindow();
    ASSERT_FALSE(HasFatalFailure());
    auto later = MakeStandIn("latecomer");
    EXPECT_TRUE(
        HandleEventsUntil([&] { return form->outbox->findText("latecomer:in") >= 0; }, Within))
        << listed(form->outbox);
    EXPECT_TRUE(
        HandleEventsUntil([&] { return form->inbox->findText("latecomer:out") >= 0; }, Within))
        << listed(form->inbox);
    instrument = std::move(later);
    connectInstrument();
    ASSERT_FALSE(HasFatalFailure());
    release();
    EXPECT_EQ(receivedByInstrument(3), pitchSequence());

    // And a client that leaves, not chosen, leaves the lists.
    auto gone = MakeStandIn("passing");
    // The entry must be seen first; otherwise the wait for its absence could succeed at once
    // without it ever having been listed.
    ASSERT_TRUE(
        HandleEventsUntil([&] { return form->outbox->findText("passing:in") >= 0; }, Within));
    gone.reset();
    EXPECT_TRUE(HandleEventsUntil([&] { return form->outbox->findText("passing:in") < 0; }, Within))
        << listed(form->outbox);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(JackConnections, ChosenClientThatExitsIsShownNotConnectedAndReconnectsWhenItReturns) {
    // A bystander that stays up throughout. It would be there to fall back on, and its empty list
    // of received messages at the end shows that nothing was sent to it instead.
    auto other = MakeStandIn("other");
    instrument = MakeStandIn("standin");
    SetUpWindow();
    ASSERT_FALSE(HasFatalFailure());
    connectInstrument();
    ASSERT_FALSE(HasFatalFailure());
    Observer observer;
    ASSERT_TRUE(observer.valid());

    instrument.reset();
    EXPECT_TRUE(HandleEventsUntil(
        [&] { return form->outbox->currentText() == "standin:in (not connected)"; }, Within))
        << form->outbox->currentText().toStdString();
    EXPECT_TRUE(HandleEventsUntil(
        [&] { return form->inbox->currentText() == "standin:out (not connected)"; }, Within));
    EXPECT_EQ(form->outbox->toolTip(), "MIDI output — JACK: standin:in (not connected)");
    release();
    EXPECT_EQ(errors, QStringList{"standin:in is not connected."});
    // Cleared once checked, so that the next comparison sees just the errors raised after this
    // point.
    errors.clear();

    // Choosing the vanished entry again opens nothing, least of all another client.
    ASSERT_GE(WindowSupport::ChooseDevice(*form, form->outbox, "standin:in (not connected)"), 0);
    // A negative result would mean the entry is not in the list, so these checks also prove that
    // the vanished device can still be chosen.
    ASSERT_GE(WindowSupport::ChooseDevice(*form, form->inbox, "standin:out (not connected)"), 0);
    EXPECT_FALSE(form->MidiOutput1->IsOpen());
    EXPECT_TRUE(observer.connections("Morvish pad:out").empty());
    EXPECT_TRUE(observer.connections("Morvish pad:in").empty());
    release();
    EXPECT_EQ(errors, QStringList{"standin:in is not connected."});
    errors.clear();

    // It comes back: both ports take it with no user action.
    instrument = MakeStandIn("standin");
    EXPECT_TRUE(HandleEventsUntil([&] { return form->MidiOutput1->IsOpen(); }, Within));
    EXPECT_TRUE(HandleEventsUntil([&] { return form->MidiInput1->IsOpen(); }, Within));
    EXPECT_EQ(form->outbox->currentText(), "standin:in");
    waitUntilInstrumentConnected();
    ASSERT_FALSE(HasFatalFailure());
    release();
    EXPECT_EQ(receivedByInstrument(3), pitchSequence());
    // The opposite direction: the instrument sends the field's own NRPN with the value 77, and the
    // field has to follow.
    for (const Message& m : nrpnSequence(0xB9, 2, {{2, 77}}))
        ASSERT_TRUE(instrument->Send(m));
    EXPECT_TRUE(HandleEventsUntil([&] { return field("DragTweak35")->Position() == 77; }));
    EXPECT_TRUE(other->Received().empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(JackConnections, ClientConnectedToTheVirtualPortReceivesWhatAFieldSends) {
    instrument = MakeStandIn("standin");
    SetUpWindow();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(WindowSupport::ChooseDevice(*form, form->outbox, Virtual), 0) << listed(form->outbox);
    ASSERT_GE(WindowSupport::ChooseDevice(*form, form->inbox, Virtual), 0) << listed(form->inbox);
    Observer observer;
    ASSERT_TRUE(observer.valid());
    // Choosing the virtual port connects to nobody, so any connection seen later was made by the
    // observer.
    EXPECT_TRUE(observer.connections("Morvish pad:out").empty());

    // Another program connects the stand-in to the program's own ports.
    ASSERT_TRUE(observer.connect("Morvish pad:out", instrument->InPortName()));
    ASSERT_TRUE(observer.connect(instrument->OutPortName(), "Morvish pad:in"));
    waitUntilInstrumentConnected();
    ASSERT_FALSE(HasFatalFailure());
    release();
    EXPECT_EQ(receivedByInstrument(3), pitchSequence());
    for (const Message& m : nrpnSequence(0xB9, 2, {{2, 33}}))
        ASSERT_TRUE(instrument->Send(m));
    EXPECT_TRUE(HandleEventsUntil([&] { return field("DragTweak35")->Position() == 33; }));

    // The lists changing leaves the other program's connections alone.
    auto later = MakeStandIn("latecomer");
    ASSERT_TRUE(
        HandleEventsUntil([&] { return form->outbox->findText("latecomer:in") >= 0; }, Within));
    // Comparing with a list of exactly one port catches a dropped connection as well as an added
    // one to the latecomer.
    EXPECT_EQ(observer.connections("Morvish pad:out"),
              std::vector<std::string>{instrument->InPortName()});
    EXPECT_EQ(form->outbox->currentText(), Virtual);
    form.reset();
    EXPECT_EQ(WindowSupport::StoredSetting("outname"), Virtual);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(JackConnections, SystemNameIsMatchedWithoutLetterCaseAndAnUnknownOneShowsTheBox) {
    instrument = MakeStandIn("standin");
    // A null error marks a value that must be accepted silently; otherwise it is the beginning of
    // the message expected.
    const struct {
        const char* value;
        const char* error;
    } cases[] = {
        {"JACK", nullptr},
        {"NoSuchThing",
         "MORVISH_MIDI_API=\"NoSuchThing\" names no MIDI system here; the valid names are "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        errors.clear();
        ASSERT_TRUE(dir.isValid());
        // SetUpWindow() is not used here, so the settings folder is set and emptied by hand before
        // each start.
        WindowSupport::UseSettingsFolder(dir.path());
        WindowSupport::ClearSettings();
        setenv("MORVISH_MIDI_API", c.value, 1);
        // No system is handed in, so the window has to choose one itself and reads the variable
        // while doing so.
        form = WindowSupport::StartWindow(nullptr, dir.path(), &prompts);
        // Removed straight after the start and before the checks, so that an ASSERT that leaves
        // early cannot pass the value on to later tests.
        unsetenv("MORVISH_MIDI_API");
        if (c.error) {
            // An ASSERT, because the lines below read the first error and need it to exist.
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith(c.error)) << errors[0].toStdString();
            EXPECT_TRUE(errors[0].contains("jack")) << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        }
        // The program carries on, on the automatic choice: here the JACK server.
        EXPECT_EQ(form->outbox->toolTip(), "MIDI output — JACK");
        EXPECT_GE(form->outbox->findText("standin:in"), 0) << listed(form->outbox);
        // Closed before the next round clears the settings and builds another window, so the two
        // do not overlap.
        form.reset();
    }
}

} // namespace
