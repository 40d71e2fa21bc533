// Measures a morph swept from 0 to 100 % in 1 % steps over all 13 groups, from every field's
// first entry to its last, and prints the figures:
//   in the model alone: the time per step and the sequences each step sends (changed fields
//   only);
//   in the window over the in-memory port, with the DIN limit off and on (a step every
//   millisecond): the time per step, the sequences sent, the most bytes in any 100 ms, and
//   whether every field's value of the last position arrived last.
#include "WireBudget.h"

#include "app/TApplication.h"
#include "app/Unit1.h"
#include "controls/MorphWindow.h"
#include "core/Morph.h"
#include "core/Nrpn.h"
#include "midi/PacedOutput.h"
#include "support/MemoryMidiBackend.h"
#include "support/WindowSupport.h"

#include <QAction>
#include <QComboBox>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Sound firstEntries() {
    return {};
}

Sound lastEntries(const ParameterModel& model) {
    Sound values{};
    for (int f = 0; f < ParameterModel::Count; ++f)
        values[std::size_t(f)] = model.itemCount(f) - 1;
    return values;
}

void benchModel() {
    ParameterModel model;
    const Morph::Blend blend(model, Morph::OfValues("first", firstEntries()),
                             Morph::OfValues("last", lastEntries(model)), Morph::AllGroups);
    std::vector<double> times;
    long long sent = 0;
    int most = 0;
    int sends = 0; // the writes a transmitter would send
    QObject::connect(&model, &ParameterModel::written, [&](int, ChangeOrigin) { ++sends; });
    for (int sweep = 0; sweep < 200; ++sweep) {
        blend.Apply(model, 0);
        const ParameterModel::Transaction step(model, QStringLiteral("Morph all groups"));
        for (int percent = 1; percent <= 100; ++percent) {
            sends = 0;
            const auto begin = Clock::now();
            blend.Apply(model, percent);
            times.push_back(microseconds(Clock::now() - begin));
            if (sweep == 0) {
                sent += sends;
                most = std::max(most, sends);
            }
        }
    }
    std::printf("morph in the model, all groups, 0 to 100 %% in 1 %% steps: median %.2f us a "
                "step; %lld sequences in the sweep (not %d: only changed fields), at most %d in "
                "one step\n",
                median(times), sent, 100 * ParameterModel::Count, most);
}

void runUntil(Clock::time_point at) {
    while (Clock::now() < at)
        QCoreApplication::processEvents();
}

// Picks the setup file `path` as the source `which` of the morph window, from the keyboard.
void chooseSetup(WindowSupport::MemoryWindow& w, MorphWindow& morph, int which,
                 const QString& path) {
    w.prompts.chosenFile = path;
    QComboBox* box = morph.kindBox[std::size_t(which)];
    box->setCurrentIndex(MorphWindow::KindNow);
    QTest::keyClick(box, Qt::Key_End);
}

void benchWindow(bool limited) {
    WindowSupport::MemoryWindow w(false);
    TForm1& form = *w.form;
    form.show();
    QCoreApplication::processEvents();
    if (form.DinLimitAction->isChecked() != limited)
        form.DinLimitAction->trigger();
    const QString low = w.dir.filePath(QStringLiteral("first.morvish"));
    const QString high = w.dir.filePath(QStringLiteral("last.morvish"));
    SetupFile::Save(low, firstEntries());
    SetupFile::Save(high, lastEntries(form.Model()));
    form.MorphAction->trigger();
    MorphWindow& morph = *form.Morpher;
    morph.SetTarget(Morph::AllGroups);
    chooseSetup(w, morph, 0, low);
    chooseSetup(w, morph, 1, high);
    if (!morph.slider->isEnabled()) {
        std::printf("morph in the window: the sources were not taken\n");
        return;
    }
    // The fields at the first source, as the slider's 0 % stands for.
    morph.slider->setValue(1);
    morph.slider->setValue(0);

    std::vector<Wire> wire;
    wire.reserve(20000);
    form.MidiPacer->SetTap([&](const std::uint8_t* b, std::size_t) {
        wire.push_back({Clock::now(), b[0], b[1], b[2]});
    });
    std::vector<double> times;
    const auto start = Clock::now();
    morph.slider->setSliderDown(true); // one drag
    for (int percent = 1; percent <= 100; ++percent) {
        if (limited)
            runUntil(start + std::chrono::milliseconds(percent));
        const auto begin = Clock::now();
        morph.slider->setValue(percent);
        times.push_back(microseconds(Clock::now() - begin));
    }
    morph.slider->setSliderDown(false);
    const auto dragEnd = Clock::now();
    while (form.MidiPacer->Waiting())
        QCoreApplication::processEvents();
    const auto drained = Clock::now();

    // Every field's last value on the wire against the last position's.
    const auto sequences =
        std::count_if(wire.begin(), wire.end(), [](const Wire& x) { return x.data1 == 6; });
    std::printf("morph in the window, all groups, limit %s: median %.1f us a step (with its "
                "sends); %lld sequences sent; most bytes in 100 ms %d; the last position's "
                "values all arrived: %s, %.0f ms after the drag\n",
                limited ? "on " : "off", median(times), static_cast<long long>(sequences),
                mostBytesIn(wire, 100ms), lastValues(wire) == shownValues(form) ? "yes" : "NO",
                std::chrono::duration<double, std::milli>(drained - dragEnd).count());
    form.MidiPacer->SetTap(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TApplication application(argc, argv);
    benchModel();
    benchWindow(false);
    benchWindow(true);
    return 0;
}
