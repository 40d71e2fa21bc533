// Measures a hardware controller flooding one tied field: 10,000 control changes a second for
// 2 s from another thread, with the DIN limit on and off. Prints the longest gap in the
// window's event handling, what was sent (sequences, the most bytes in any 100 ms and in any
// second), the controller messages lost on the way in, and whether the last value arrived.
#include "EventGap.h"
#include "WireBudget.h"

#include "app/TApplication.h"
#include "app/Unit1.h"
#include "controls/DeviceBoxes.h"
#include "controls/TDragTweak.h"
#include "midi/PacedOutput.h"
#include "midi/TMidiInput.h"
#include "support/MemoryMidiBackend.h"
#include "support/WindowSupport.h"

#include <QAction>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A knob swept up and down as fast as a hand can, ending on `LastValue`.
constexpr int LastValue = 100;
int knobAt(long long n, long long total) {
    if (n == total - 1)
        return LastValue;
    const int phase = static_cast<int>(n % 254);
    return phase < 127 ? phase : 254 - phase;
}

void benchFlood(bool limited) {
    WindowSupport::MemoryWindow w(false);
    TForm1& form = *w.form;
    form.show();
    w.bus->inputNames = {"knobs"};
    w.bus->announceChange();
    QCoreApplication::processEvents();
    form.Devices().ChooseController(QStringLiteral("knobs"));
    if (form.DinLimitAction->isChecked() != limited)
        form.DinLimitAction->trigger();
    TDragTweak* cutoff = form.Field(QStringLiteral("DragTweak9"));
    const int field = cutoff->BoundField();
    form.Controller().Ties().Learn(0, 74, {ControllerTies::TargetKind::Field, field});
    form.Model().set(field, 0, ChangeOrigin::Program); // where the knob starts: picked up
    std::vector<Wire> wire;
    wire.reserve(200000);
    form.MidiPacer->SetTap([&](const std::uint8_t* b, std::size_t) {
        wire.push_back({Clock::now(), b[0], b[1], b[2]});
    });

    EventGap gap;

    constexpr int PerSecond = 10'000;
    constexpr long long Total = 2 * PerSecond;
    std::atomic<bool> done{false};
    std::thread flood([&] {
        const auto begin = Clock::now();
        long long n = 0;
        while (n < Total) {
            const auto due = std::min<long long>(
                Total,
                static_cast<long long>(std::chrono::duration<double>(Clock::now() - begin).count() *
                                       PerSecond));
            for (; n < due; ++n)
                w.bus->deliver(0, {0xB0, 74, static_cast<unsigned char>(knobAt(n, Total))});
            std::this_thread::sleep_for(200us);
        }
        done = true;
    });
    gap.Start();
    const auto begin = Clock::now();
    while (!done.load())
        QCoreApplication::processEvents();
    flood.join();
    const auto floodEnd = Clock::now();
    // What still waits: the last pass, and the pacer's line.
    while (Clock::now() < floodEnd + 50ms || form.MidiPacer->Waiting())
        QCoreApplication::processEvents();
    gap.Stop();
    const double seconds = std::chrono::duration<double>(floodEnd - begin).count();

    const auto sequences =
        std::count_if(wire.begin(), wire.end(), [](const Wire& x) { return x.data1 == 6; });
    const bool lastArrived = !wire.empty() && wire.back().data1 == 6 &&
                             wire.back().data2 == LastValue && cutoff->Position() == LastValue;
    std::printf("controller flood, limit %s: %lld CC in %.2f s (%llu lost on the way in); "
                "longest gap in the window's event handling %.1f ms; %lld sequences sent, most "
                "bytes in 100 ms %d, in 1 s %d; last value arrived: %s\n",
                limited ? "on " : "off", Total, seconds,
                static_cast<unsigned long long>(form.ControllerInput1->DroppedCount()),
                gap.LongestMs(), static_cast<long long>(sequences), mostBytesIn(wire, 100ms),
                mostBytesIn(wire, 1s), lastArrived ? "yes" : "NO");
    form.MidiPacer->SetTap(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TApplication application(argc, argv);
    benchFlood(true);
    benchFlood(false);
    return 0;
}
