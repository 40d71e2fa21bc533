// The JACK server stalls (SIGSTOP) under the open window: sends must fail at once instead of
// waiting for the server, the window must keep handling events, and once the server goes on,
// sending works again without choosing the device anew.
#include "jack/JackServer.h"
#include "support/JackWindowFixture.h"
#include "support/Mouse.h"

#include "core/HandlerErrors.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;

class JackStall : public ConnectedJackWindowTest {
protected:
    void TearDown() override {
        if (JackServer* server = JackServer::Shared())
            server->Resume();
        TearDownWindow();
    }
};

TEST_F(JackStall, SendsFailAtOnceTheWindowStaysLiveAndSendingResumes) {
    JackServer* server = JackServer::Shared();
    ASSERT_NE(server, nullptr);

    // A timer that should tick every 10 ms: the longest gap between its ticks is the longest
    // time the window handled no event.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start(10);
    HandleEventsFor(100ms);
    longestGap = 0;

    server->Pause();
    // Group Sends, each a menu command of 17 sequences, until the output's queue is full;
    // each command shows one error box at most.
    form->currentGroup = group("ea1part1");
    int commands = 0;
    for (; commands < 400 && errors.isEmpty(); ++commands) {
        HandlerErrors::Guard(prompts, [&] { form->Sendback1Click(); });
        HandleEventsFor(1ms);
    }
    ASSERT_EQ(errors.size(), 1) << "the stalled server took every message";
    for (int i = 0; i < 20; ++i) {
        HandlerErrors::Guard(prompts, [&] { form->Sendback1Click(); });
        HandleEventsFor(1ms);
    }
    const int commandErrors = errors.size();
    EXPECT_EQ(commandErrors, 21);
    std::printf("the output's queue was full after %d group Sends\n", commands);

    // A drag of 200 steps with Continuous Fire: one error box for the whole drag.
    ASSERT_TRUE(form->contfire->isChecked());
    TDragTweak* cutoff = field("DragTweak9");
    Mouse::DragSteps(cutoff, QPoint(5, 6), QPoint(5, 0), 200, [] { HandleEventsFor(1ms); });
    EXPECT_EQ(errors.size(), commandErrors + 1);
    for (const QString& e : errors)
        EXPECT_EQ(e, "The MIDI output is not accepting data.");
    HandleEventsFor(50ms);
    std::printf("longest time without handling an event while the server stalled: %lld ms\n",
                static_cast<long long>(longestGap));
    EXPECT_LT(longestGap, 200);

    // The server goes on: what was queued drains, and a new send arrives.
    server->Resume();
    HandleEventsFor(500ms);
    instrument->ClearReceived();
    errors.clear();
    TDragTweak* wave = field("DragTweak38"); // ER-1 Synth 1 "wave", (2, 3)
    // What was queued drains first, which takes a while in a sanitizer build. A busy machine
    // makes the server miss cycles once it goes on again, and JACK drops the MIDI of a missed
    // cycle; so the edit is made again until one gets through.
    const QDeadlineTimer deadline(120s);
    bool arrived = false;
    while (!arrived && !deadline.hasExpired()) {
        QTest::mouseClick(wave, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
        const auto expected = nrpnSequence(0xB9, 2, {{3, wireValue(wave)}});
        arrived = HandleEventsUntil(
            [&] {
                const auto got = instrument->Received();
                return got.size() >= 3 &&
                       std::equal(expected.begin(), expected.end(), got.end() - 3);
            },
            5s);
    }
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

} // namespace
