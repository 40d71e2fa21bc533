// Measures the output's pacing to a DIN cable's speed and the MIDI monitor under load, and
// prints the figures:
//   a 400-step drag at 1 kHz on one field, then a burst of Send all groups, with the limit on
//   and off: the most bytes in any 100 ms, the time from the last step to its value on the
//   wire, and whether the last value of every parameter arrived;
//   the monitor open against a flood of 500,000 incoming events a second: the longest gap
//   in the window's event handling.
#include "EventGap.h"
#include "WireBudget.h"

#include "app/TApplication.h"
#include "app/Unit1.h"
#include "controls/MidiMonitor.h"
#include "controls/TDragTweak.h"
#include "core/OutputPacer.h"
#include "core/ParameterMap.h"
#include "midi/PacedOutput.h"
#include "midi/TMidiInput.h"
#include "support/MemoryMidiBackend.h"
#include "support/WindowSupport.h"

#include <QAction>
#include <QComboBox>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void runUntil(Clock::time_point at) {
    while (Clock::now() < at)
        QCoreApplication::processEvents();
}

void benchPacing(bool limited) {
    WindowSupport::MemoryWindow w(false);
    TForm1& form = *w.form;
    form.show();
    QCoreApplication::processEvents();
    if (form.DinLimitAction->isChecked() != limited)
        form.DinLimitAction->trigger();
    std::vector<Wire> wire;
    wire.reserve(20000);
    form.MidiPacer->SetTap([&](const std::uint8_t* b, std::size_t) {
        wire.push_back({Clock::now(), b[0], b[1], b[2]});
    });
    const char* const label = limited ? "limit on " : "limit off";

    // The drag: one step a millisecond, each sent as a drag with Continuous Fire sends it.
    TDragTweak* cutoff = form.Field(QStringLiteral("DragTweak9"));
    const int field = cutoff->BoundField();
    const auto start = Clock::now();
    Clock::time_point lastStep;
    int lastValue = 0;
    for (int step = 0; step < 400; ++step) {
        runUntil(start + std::chrono::milliseconds(step));
        lastValue = step % 2 == 0 ? 20 + step / 4 : 120 - step / 4;
        form.Model().set(field, lastValue, ChangeOrigin::User);
        lastStep = Clock::now();
        form.SendParameter(field);
    }
    while (form.MidiPacer->Waiting())
        QCoreApplication::processEvents();
    const auto stepsSent =
        std::count_if(wire.begin(), wire.end(), [](const Wire& x) { return x.data1 == 6; });
    Clock::time_point lastOnWire{};
    for (const Wire& x : wire)
        if (x.data1 == 6 && x.data2 == lastValue)
            lastOnWire = x.at;
    const bool dragLastArrived =
        !wire.empty() && wire.back().data1 == 6 && wire.back().data2 == lastValue;
    std::printf("pacing, %s: 400-step drag at 1 kHz: %lld sequences sent, most bytes in 100 ms "
                "%d, in 1 s %d; last step to its value on the wire %.2f ms; last value "
                "arrived: %s\n",
                label, static_cast<long long>(stepsSent), mostBytesIn(wire, 100ms),
                mostBytesIn(wire, 1s), milliseconds(lastOnWire - lastStep),
                dragLastArrived ? "yes" : "NO");

    // The burst: Send all groups while another drag step waits.
    runUntil(Clock::now() + 1100ms); // the drag's second is over
    wire.clear();
    const auto burstStart = Clock::now();
    form.SendAllAction->trigger();
    while (form.MidiPacer->Waiting())
        QCoreApplication::processEvents();
    const auto burstEnd = wire.empty() ? burstStart : wire.back().at;
    const auto expected = shownValues(form);
    std::printf("pacing, %s: Send all groups (%zu messages): most bytes in 100 ms %d, in 1 s "
                "%d; on the wire in %.1f ms; every last value arrived: %s\n",
                label, wire.size(), mostBytesIn(wire, 100ms), mostBytesIn(wire, 1s),
                milliseconds(burstEnd - burstStart), lastValues(wire) == expected ? "yes" : "NO");
    form.MidiPacer->SetTap(nullptr);
}

void benchMonitorFlood() {
    WindowSupport::MemoryWindow w;
    TForm1& form = *w.form;
    form.show();
    form.MonitorAction->trigger();
    QCoreApplication::processEvents();

    EventGap gap;

    constexpr int EventsPerSecond = 500'000;
    constexpr auto FloodTime = 2s;
    std::atomic<bool> stop{false};
    std::atomic<long long> delivered{0};
    std::thread flood([&] {
        const auto begin = Clock::now();
        long long n = 0;
        while (!stop.load()) {
            // On schedule at 500,000 a second, in batches of a millisecond's worth.
            const auto due = static_cast<long long>(
                std::chrono::duration<double>(Clock::now() - begin).count() * EventsPerSecond);
            for (; n < due; ++n) {
                const unsigned char status = static_cast<unsigned char>(0xB0 + n % 16);
                const unsigned char data1 = n % 3 == 0 ? 99 : n % 3 == 1 ? 98 : 6;
                w.bus->deliver(0, {status, data1, static_cast<unsigned char>(n % 128)});
            }
            std::this_thread::sleep_for(200us);
        }
        delivered = n;
    });
    gap.Start();
    const auto begin = Clock::now();
    runUntil(begin + FloodTime);
    stop = true;
    flood.join();
    gap.Stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::printf("monitor under a flood of %.0f events/s in for %.1f s (%llu dropped by the full "
                "input queue): longest gap in the window's event handling %.1f ms; %d lines "
                "listed\n",
                static_cast<double>(delivered.load()) / seconds, seconds,
                static_cast<unsigned long long>(form.MidiInput1->DroppedCount()), gap.LongestMs(),
                form.Monitor->Lines().rowCount());
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TApplication application(argc, argv);
    benchPacing(true);
    benchPacing(false);
    benchMonitorFlood();
    return 0;
}
