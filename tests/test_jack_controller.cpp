// A hardware controller over JACK: a client standing in for it sends control changes to the
// window's controller input, on a private JACK server, while the window's ports are on the
// stand-in instrument. What the instrument gets is the field's NRPN, never the controller's
// messages.
#include "jack/JackServer.h"
#include "support/JackWindowFixture.h"

#include "controls/DeviceBoxes.h"

#include <QAction>
#include <QCheckBox>

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;

class JackController : public ConnectedJackWindowTest {
protected:
    void SetUp() override {
        ConnectedJackWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        knobs = MakeStandIn("knobs");
        ASSERT_TRUE(knobs->IsValid());
        const QString name = QString::fromStdString(knobs->OutPortName());
        // The controller's port is listed live, as the server announces it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->controllerbox->findText(name, Qt::MatchExactly) >= 0; }, 5000))
            << WindowSupport::Entries(form->controllerbox).join(", ").toStdString();
        form->Devices().ChooseController(name);
        ASSERT_TRUE(form->ControllerInput1->IsOpen());
        ASSERT_TRUE(WaitUntilConnected(*knobs, StandInPorts::Out));
        instrument->ClearReceived();
    }
    void TearDown() override {
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        TearDownWindow();
        knobs.reset();
    }

    void turn(unsigned char value) {
        ASSERT_TRUE(knobs->Send({0xB0, 74, value}));
        ASSERT_TRUE(knobs->WaitUntilSent(2s));
    }

    std::unique_ptr<StandInInstrument> knobs;
};

TEST_F(JackController, ALearnedKnobMovesItsFieldAndOnlyTheFieldsNrpnReachesTheInstrument) {
    // The program's controller client is no device of the other boxes.
    EXPECT_FALSE(WindowSupport::Entries(form->outbox).join('|').contains("controller"));
    EXPECT_FALSE(WindowSupport::Entries(form->inbox).join('|').contains("controller"));

    TDragTweak* cutoff = field("DragTweak9"); // EA-1 Part 1 "cutoff", (3, 8), starts at 100
    ASSERT_EQ(cutoff->Position(), 100);
    cutoff->setFocus();
    form->LearnAction->trigger();
    ASSERT_TRUE(cutoff->Armed());
    turn(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cutoff->Armed(); }, 5000));
    form->LearnAction->trigger();

    for (const unsigned char value : {101, 102, 90}) {
        turn(value);
        ASSERT_TRUE(QTest::qWaitFor([&] { return cutoff->Position() == value; }, 5000))
            << "at " << cutoff->Position() << " waiting for " << int(value);
    }
    // Each pass sends the value the field has then; the instrument sees nothing else.
    const auto expected = nrpnSequence(0xB0, 3, {{8, 101}, {8, 102}, {8, 90}});
    EXPECT_EQ(receivedByInstrument(expected.size()), expected);
}

} // namespace
