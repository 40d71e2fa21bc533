#include "support/FormFixture.h"

#include "controls/TShape.h"
#include "midi/TMidiInput.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <map>
#include <optional>

namespace {

const QColor Maroon(128, 0, 0);
const QColor Red(255, 0, 0);

using Captions = std::map<QString, QString>;

// One delivery: "Continuous Update" set first when given, then the messages, one notice.
struct Step {
    std::vector<Bytes> in;
    std::vector<std::pair<const char*, const char*>> shows; // fields that now differ
    std::optional<bool> contUpdate = std::nullopt;
};

struct Stream {
    const char* name;
    std::vector<Step> steps;
    int channel, msb, lsb; // the address in force afterwards on that channel index
};

class FormReceptionTest : public FormFixture {
protected:
    // Hands the messages to input device 0 as the driver would, then lets the window handle
    // the notices.
    void receive(const std::vector<Bytes>& messages) {
        for (const auto& m : messages)
            ASSERT_TRUE(bus->deliver(0, m));
        QCoreApplication::processEvents();
    }

    Captions captions() const {
        Captions all;
        for (TDragTweak* f : form->AllFields)
            all[f->objectName()] = f->Caption();
        return all;
    }

    // Counts the window's handler runs and keeps the LED from being darkened by the timer.
    int& countHandlerRuns() {
        form->Timer1->stop();
        auto handler = form->MidiInput1->OnMidiInput;
        form->MidiInput1->OnMidiInput = [this, handler](TMidiInput* sender) {
            ++handlerRuns;
            handler(sender);
        };
        return handlerRuns;
    }

    int handlerRuns = 0;
};

Bytes cc(int channel, int controller, int value) {
    return {static_cast<unsigned char>(0xB0 + channel), static_cast<unsigned char>(controller),
            static_cast<unsigned char>(value)};
}

TEST_F(FormReceptionTest, ReceivedStreamsMoveTheFieldsTheyAddress) {
    const Stream streams[] = {
        {"ER-1 pitch on any channel, whatever the channel boxes say",
         {{{cc(15, 99, 2), cc(15, 98, 2), cc(15, 6, 100)}, {{"DragTweak35", "100"}}}},
         15,
         2,
         2},
        // Each channel keeps its own address, so halves sent on other channels do not combine.
        {"address halves on other channels",
         {{{cc(3, 99, 2), cc(10, 98, 2), cc(15, 6, 100)}, {}}},
         15,
         0,
         0},
        {"EA-1 and ER-1 on one cable, each data entry on its own channel's address",
         {{{cc(0, 99, 3), cc(0, 98, 8), cc(0, 6, 40)}, {{"DragTweak9", "40"}}},
          {{cc(9, 99, 2), cc(9, 98, 42), cc(9, 6, 100)}, {{"DragTweak75", "100"}}},
          {{cc(0, 6, 5)}, {{"DragTweak9", "5"}}},
          {{cc(9, 6, 7), cc(0, 6, 6)}, {{"DragTweak75", "7"}, {"DragTweak9", "6"}}}},
         0,
         3,
         8},
        {"EA-1 Part 2 distortion: any value above 0 is the second entry",
         {{{cc(0, 99, 3), cc(0, 98, 38), cc(0, 6, 127)}, {{"DragTweak23", "on"}}},
          {{cc(0, 6, 0)}, {{"DragTweak23", "off"}}},
          {{cc(0, 6, 1)}, {{"DragTweak23", "on"}}}},
         0,
         3,
         38},
        {"EA-1 Part 1 motion type; a value beyond the list shows its last entry",
         {{{cc(1, 99, 3), cc(1, 98, 16), cc(1, 6, 2)}, {{"DragTweak17", "trig/hold"}}},
          {{cc(1, 6, 0)}, {{"DragTweak17", "off"}}},
          {{cc(1, 6, 1)}, {{"DragTweak17", "smooth"}}},
          {{cc(1, 6, 5)}, {{"DragTweak17", "trig/hold"}}}},
         1,
         3,
         16},
        {"Audio In 1 decay clamps to 63",
         {{{cc(9, 99, 2), cc(9, 98, 88), cc(9, 6, 10)}, {{"DragTweak100", "10"}}},
          {{cc(9, 6, 100)}, {{"DragTweak100", "63"}}}},
         9,
         2,
         88},
        {"a value before any address goes nowhere", {{{cc(0, 6, 50)}, {}}}, 0, 0, 0},
        // LSB 2 has a field under MSB 2 and under MSB 3, but not under 1 or 4.
        {"addresses outside the table",
         {{{cc(0, 99, 1), cc(0, 98, 2), cc(0, 6, 10)}, {}}, {{cc(0, 99, 4), cc(0, 6, 11)}, {}}},
         0,
         4,
         2},
        {"the address is kept while Continuous Update is clear",
         {{{cc(9, 99, 2), cc(9, 98, 7), cc(9, 6, 0)}, {}, false},
          {{cc(9, 6, 0)}, {{"DragTweak42", "0"}}, true}},
         9,
         2,
         7},
        // Read as controllers, these would address EA-1 Part 1 "level" (3, 7) or (2, 0).
        {"notes, program changes and pitch bends carry no address",
         {{{cc(9, 99, 2), cc(9, 98, 7), {0x90, 99, 3}, {0xC0, 98}, {0x80, 99, 3}, cc(9, 6, 5)},
           {{"DragTweak42", "5"}}},
          {{{0xE0, 6, 100}, {0xA0, 6, 100}, {0xD0, 6}}, {}}},
         9,
         2,
         7},
        {"other controllers change nothing",
         {{{cc(0, 99, 2), cc(0, 98, 2), cc(0, 7, 100), cc(0, 38, 5), cc(0, 100, 0), cc(0, 101, 0)},
           {}}},
         0,
         2,
         2},
        {"a system-exclusive message changes nothing",
         {{{cc(0, 99, 2), cc(0, 98, 2)}, {}}, {{{0xF0, 0x42, 99, 3, 98, 38, 6, 100, 0xF7}}, {}}},
         0,
         2,
         2},
    };

    for (const Stream& stream : streams) {
        SCOPED_TRACE(stream.name);
        start();
        Captions expected = captions();
        int stepNo = 0;
        for (const Step& step : stream.steps) {
            SCOPED_TRACE(testing::Message() << "step " << ++stepNo);
            if (step.contUpdate)
                form->contupdate->setChecked(*step.contUpdate);
            receive(step.in);
            for (const auto& [name, text] : step.shows)
                expected[QLatin1String(name)] = QLatin1String(text);
            EXPECT_EQ(captions(), expected);
        }
        EXPECT_EQ(form->rxNrpnMsb(stream.channel), stream.msb);
        EXPECT_EQ(form->rxNrpnLsb(stream.channel), stream.lsb);
        EXPECT_TRUE(bus->sent().empty());
        closeForm();
    }
}

TEST_F(FormReceptionTest, ReceivedValueStaysUnsentUntilTheFieldIsReleased) {
    start();
    receive({cc(0, 99, 2), cc(0, 98, 2), cc(0, 6, 100)});
    ASSERT_EQ(field("DragTweak35")->Caption(), "100");
    ASSERT_TRUE(bus->sent().empty());

    TDragTweak* pitch = field("DragTweak35");
    QTest::mouseClick(pitch, Qt::LeftButton, {}, pitch->rect().center());
    // ER-1 goes out on its own channel box (channel 10 at first start), not the received one.
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0xB9, 99, 2}, {0xB9, 98, 2}, {0xB9, 6, 100}}));
}

TEST_F(FormReceptionTest, BurstHandledInOneNoticeTogglesTheLedOnce) {
    start();
    int& runs = countHandlerRuns();
    ASSERT_EQ(form->inLED->BrushColor(), Maroon);

    // 33 pitch sequences and a bare data entry: 100 events waiting for one notice.
    std::vector<Bytes> burst;
    for (int v = 0; v < 33; ++v) {
        burst.push_back(cc(9, 99, 2));
        burst.push_back(cc(9, 98, 2));
        burst.push_back(cc(9, 6, v));
    }
    burst.push_back(cc(9, 6, 77));
    receive(burst);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(form->inLED->BrushColor(), Red);
    EXPECT_EQ(form->inLED->PenColor(), Maroon);
    EXPECT_EQ(field("DragTweak35")->Caption(), "77");
    EXPECT_EQ(form->MidiInput1->MessageCount(), 0);

    // A second notice before the timer's tick toggles the LED back.
    receive({cc(9, 6, 78)});
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(form->inLED->BrushColor(), Maroon);
    receive({cc(9, 6, 79)});
    EXPECT_EQ(form->inLED->BrushColor(), Red);
    form->Timer1Timer();
    EXPECT_EQ(form->inLED->BrushColor(), Maroon);
    form->Timer1Timer();
    EXPECT_EQ(form->inLED->BrushColor(), Maroon);
}

TEST_F(FormReceptionTest, RunningTimerDarkensALitLedWithinATick) {
    start();
    EXPECT_EQ(form->Timer1->interval(), 135);
    EXPECT_TRUE(form->Timer1->isActive());
    // Deliver right after a tick, so that the next one is a whole interval away.
    QSignalSpy ticks(form->Timer1, &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(1000));
    QElapsedTimer lit;
    lit.start();
    receive({cc(0, 99, 2), cc(0, 98, 2), cc(0, 6, 1)});
    ASSERT_EQ(form->inLED->BrushColor(), Red);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->inLED->BrushColor() == Maroon; }, 1000));
    // Generous bound: a loaded machine delays ticks, but the LED must not stay lit for long.
    EXPECT_LT(lit.elapsed(), 500);
}

TEST_F(FormReceptionTest, LedLightsForQueuedMessagesOnly) {
    start();
    int& runs = countHandlerRuns();
    const Captions before = captions();

    std::vector<Bytes> clockAndSensing;
    for (int i = 0; i < 48; ++i)
        clockAndSensing.push_back({static_cast<unsigned char>(i % 6 == 5 ? 0xFE : 0xF8)});
    receive(clockAndSensing);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(form->MidiInput1->MessageCount(), 0);
    EXPECT_EQ(form->inLED->BrushColor(), Maroon);

    receive({{0xF0, 0x42, 0x30, 99, 2, 98, 2, 6, 100, 0xF7}});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(form->inLED->BrushColor(), Red);
    EXPECT_EQ(captions(), before);
    EXPECT_EQ(form->rxNrpnMsb(0), 0);
    EXPECT_EQ(form->rxNrpnLsb(0), 0);
    EXPECT_TRUE(bus->sent().empty());
}

} // namespace
