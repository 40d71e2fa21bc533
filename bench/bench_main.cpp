// Measures the program's hot paths and prints the figures:
//   reception: draining a full input queue of NRPN data entries over all fields;
//   sending: one parameter's NRPN sequence through the in-memory and the JACK port;
//   library: storing and recalling in a library of 10,000 patches;
//   library window: reading 100,000 patches into its model, opening it, a keystroke in its
//   find box with the list drawn, and one rename and one delete written to the file
//   (alone with --library-window).
#include "app/TApplication.h"
#include "app/Unit1.h"
#include "controls/LibraryWindow.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "core/LibraryStore.h"
#include "core/LibraryWatcher.h"
#include "core/PatchLibrary.h"
#include "core/PatchListModel.h"
#include "midi/TMIDIappUtil.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "support/MemoryMidiBackend.h"
#include "support/WindowSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#if MORVISH_BENCH_JACK
#include "jack/JackServer.h"
#include "jack/StandInInstrument.h"
#include "midi/JackMidiSystem.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Converting to a floating-point duration keeps the fraction: 1500 ns comes out as 1.5, where an
// integer duration would drop the half.
double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Takes its own copy, so sorting leaves the caller's figures in the order they were measured. The
// list must not be empty. With an even count the upper of the two middle values is returned: for
// 20 rounds that is index 10, the eleventh smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A shown window on the in-memory system, output device "out" and input device "in" open.
struct Window : WindowSupport::MemoryWindow {
    // The base class is built first, so the form exists here. The events that showing it raises
    // are handled now and don't end up in a benchmark's first timing.
    Window() {
        form->show();
        QCoreApplication::processEvents();
    }
};

// Fills the input queue to its capacity on this thread, then calls the form's input handler
// directly, so the drain is timed apart from the repaints it causes. The same stream is used in
// all 50 rounds.
void benchReception() {
    Window w;
    TForm1& form = *w.form;
    const int capacity = form.MidiInput1->Capacity;
    std::vector<std::vector<unsigned char>> stream;
    // Each turn adds three messages, so the loop can overshoot the capacity by up to two. With a
    // capacity of 1000 it makes 334 turns and 1002 messages.
    for (int i = 0; static_cast<int>(stream.size()) < capacity; ++i) {
        TDragTweak* field = form.AllFields[i % form.AllFields.size()];
        // The channel moves on with each field and wraps after 16: turn 17 sends on status 0xB1.
        const auto status = static_cast<unsigned char>(0xB0 + i % 16);
        stream.push_back({status, 99, static_cast<unsigned char>(field->Tag1)});
        stream.push_back({status, 98, static_cast<unsigned char>(field->Tag)});
        // Stepping by 7 keeps the value within 0 to 127 and passes through all 128 values before
        // one repeats; turn 19 gives 133 % 128 = 5.
        stream.push_back({status, 6, static_cast<unsigned char>((i * 7) % 128)});
    }
    // Cut to exactly one queue's worth, so the last sequence may lack its LSB or its value.
    stream.resize(capacity);

    std::vector<double> drain, paint;
    for (int round = 0; round < 50; ++round) {
        for (const auto& m : stream)
            form.MidiInput1->receive(0.0, m.data(), m.size());
        const auto t0 = Clock::now();
        form.MidiInput1MidiInput(form.MidiInput1);
        const auto t1 = Clock::now();
        QCoreApplication::processEvents(); // the notice (finds the queue empty) and the repaints
        const auto t2 = Clock::now();
        drain.push_back(microseconds(t1 - t0));
        paint.push_back(microseconds(t2 - t1));
    }
    // The drain figure is in microseconds for the whole queue; times 1000 and divided by the
    // capacity it becomes nanoseconds per event. A drain of 500 us over 1000 events would print as
    // 500 ns.
    std::printf("reception: drain and apply %d events over %zu fields: median %.0f us "
                "(%.0f ns per event); repaint of the touched fields: median %.0f us\n",
                capacity, form.AllFields.size(), median(drain), median(drain) * 1000 / capacity,
                median(paint));
}

// Returns the mean time of one send in microseconds. The clock is read only before and after the
// whole run, so its own cost is spread over all the sends. The count must be above zero.
double timeSends(TForm1& form, TDragTweak* field, int count) {
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i)
        form.SendParameter(field);
    return microseconds(Clock::now() - t0) / count;
}

void benchSendMemory() {
    Window w;
    TDragTweak* field = w.form->Field(QStringLiteral("DragTweak9"));
    // A warm-up whose result is dropped, so first-use costs stay out of the rounds below.
    timeSends(*w.form, field, 1000);
    std::vector<double> runs;
    for (int round = 0; round < 20; ++round) {
        // Cleared outside the timed part, so what earlier rounds sent doesn't pile up while a
        // later one is measured.
        w.bus->clearSent();
        runs.push_back(timeSends(*w.form, field, 5000));
    }
    std::printf("sending: one SendParameter through the in-memory port: median %.2f us\n",
                median(runs));
}

#if MORVISH_BENCH_JACK
void benchSendJack() {
    std::string error;
    JackServer* server = JackServer::Shared(&error);
    if (!server) {
        std::printf("sending through JACK: skipped (%s)\n", error.c_str());
        return;
    }
    StandInInstrument instrument("benchstandin");
    if (!instrument.IsValid()) {
        std::printf("sending through JACK: skipped (stand-in client failed)\n");
        return;
    }
    // The folder and the prompts are declared before the window, so they are destroyed after it;
    // the window is given a pointer to the prompts and must not outlive them.
    QTemporaryDir dir;
    WindowSupport::UseSettingsFolder(dir.path());
    RecordingPrompts prompts;
    const auto window =
        WindowSupport::StartWindow(std::make_unique<JackMidiSystem>(), dir.path(), &prompts);
    TForm1& form = *window;
    form.show();
    QCoreApplication::processEvents();
    int device = -1;
    for (int i = 0; i < form.outbox->count(); ++i)
        if (form.outbox->itemText(i).contains(QString::fromStdString(instrument.InPortName())))
            device = i;
    if (device < 0) {
        std::printf("sending through JACK: skipped (stand-in port not listed)\n");
        return;
    }
    form.outbox->setCurrentIndex(device);
    form.outboxChange();
    // What goes out before the connection is in the server's graph is lost.
    const long connectedAt = instrument.Cycles();
    // Passing the deadline doesn't end the benchmark here. If nothing gets through, the count per
    // send below is 0 and the first round reports the skip.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!instrument.InConnectedForCycles(3, connectedAt) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TDragTweak* field = form.Field(QStringLiteral("DragTweak9"));
    // The messages of one send, so that each round can wait until all of its own have arrived.
    form.SendParameter(field);
    // Waits up to 2 s for the first message of the send, then 50 ms more for the rest of it,
    // before they are counted.
    instrument.WaitForReceived(1, std::chrono::seconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t perSend = instrument.Received().size();
    std::vector<double> runs;
    for (int round = 0; round < 20; ++round) {
        instrument.ClearReceived();
        // Only the sending is timed; the wait for arrival comes after it. With three messages per
        // send, a round must deliver 200 * 3 = 600 before the next begins. A count of 0 is tested
        // on its own, because waiting for zero messages would prove nothing.
        runs.push_back(timeSends(form, field, 200));
        // The port's queue to JACK never waits, so each round drains before the next one: the
        // figure is the cost of a send, never a full queue's refusal.
        if (perSend == 0 || !instrument.WaitForReceived(200 * perSend, std::chrono::seconds(10))) {
            std::printf("sending through JACK: skipped (the stand-in did not receive a round)\n");
            return;
        }
    }
    std::printf("sending: one SendParameter through the JACK port on libjack: median %.2f us\n",
                median(runs));
}
#endif

// Measures storing and recalling through the form's own methods, on a generated file that is
// written straight to the library's path. The names are therefore loaded explicitly before the
// first store.
void benchLibrary() {
    Window w;
    TForm1& form = *w.form;
    QByteArray file = "[patch]\r\n";
    for (int i = 0; i < 10000; ++i)
        file += "patch " + QByteArray::number(i) + "=190000007F000040640040404000194B00\r\n";
    QFile out(form.LibraryPath());
    out.open(QIODevice::WriteOnly);
    out.write(file);
    out.close();
    form.LoadPatchNames();
    TParamGroup* group = form.Group(QStringLiteral("ea1part1"));

    std::vector<double> replace, add, recall;
    for (int round = 0; round < 20; ++round) {
        // This name is among the generated ones, 0 to 9999, so the store replaces an entry.
        form.ea1synth12->setEditText(QStringLiteral("patch 5000"));
        auto t0 = Clock::now();
        form.StorePatch(form.ea1synth12, group);
        replace.push_back(microseconds(Clock::now() - t0) / 1000);
        // The round number makes the name new each time, so this store adds an entry and the
        // library grows by one patch per round.
        form.ea1synth12->setEditText(QStringLiteral("new %1").arg(round));
        t0 = Clock::now();
        form.StorePatch(form.ea1synth12, group);
        add.push_back(microseconds(Clock::now() - t0) / 1000);
        t0 = Clock::now();
        // The last patch of the generated file, so a search from the top has the other 9,999
        // generated ones to pass first.
        form.RecallPatch(QStringLiteral("patch 9999"), group);
        recall.push_back(microseconds(Clock::now() - t0) / 1000);
    }
    std::printf("library of 10,000 patches (%lld bytes): store over a name %.2f ms, store a new "
                "name %.2f ms, recall %.2f ms (medians, file write included)\n",
                static_cast<long long>(file.size()), median(replace), median(add), median(recall));
}

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// First times the model, the filter and the file edits without the window, five rounds each, then
// opens the window once and types into its find box. The edits stay in the file, so later rounds
// and the window read what earlier rounds left: 99,995 patches at the end, five of them renamed.
// The size printed is that of the file as first generated.
void benchLibraryWindow() {
    Window w;
    TForm1& form = *w.form;
    QByteArray file = "[patch]\r\n";
    for (int i = 0; i < 100000; ++i)
        file += "patch " + QByteArray::number(i) + "=190000007F000040640040404000194B00\r\n";
    const QString path = form.LibraryPath();
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(file);
    out.close();

    std::vector<double> read, filter, rename, remove;
    for (int round = 0; round < 5; ++round) {
        PatchListModel model;
        // The clock starts before the file is opened, so this figure covers the disk read as well
        // as the model's work.
        auto t0 = Clock::now();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        model.setFile(in.readAll());
        read.push_back(milliseconds(Clock::now() - t0));
        PatchFilterModel proxy;
        proxy.setSourceModel(&model);
        // Asking for the row count has the proxy set up its unfiltered rows before the clock
        // starts; the second call, inside the timed part, makes sure the filtered rows have been
        // worked out.
        proxy.rowCount();
        t0 = Clock::now();
        // A different digit each round. In the first round 40,951 of the 100,000 names contain a 1
        // (100,000 less the 9^5 without one).
        proxy.setNameFilter(QStringLiteral("%1").arg(round + 1));
        proxy.rowCount();
        filter.push_back(milliseconds(Clock::now() - t0));
        t0 = Clock::now();
        // Each round renames and deletes a patch no earlier round has touched (50000 and 60000,
        // then 50001 and 60001), so each edit finds its name and changes the file.
        LibraryStore::Edit(path, [round](const QByteArray& bytes) {
            return PatchLibrary::Renamed(bytes, QStringLiteral("patch %1").arg(50000 + round),
                                         QStringLiteral("renamed %1").arg(round));
        });
        rename.push_back(milliseconds(Clock::now() - t0));
        t0 = Clock::now();
        LibraryStore::Edit(path, [round](const QByteArray& bytes) {
            return PatchLibrary::Removed(bytes, {QStringLiteral("patch %1").arg(60000 + round)});
        });
        remove.push_back(milliseconds(Clock::now() - t0));
    }
    // The window as the menu opens it: the watcher reads the file, the model takes it.
    form.Watcher()->checkNow(true);
    // Started after the watcher's check, so that check isn't part of the opening time. Handling
    // the events includes the window's first layout and painting.
    auto t0 = Clock::now();
    form.ManageLibraryClick();
    QCoreApplication::processEvents();
    const double open = milliseconds(Clock::now() - t0);
    // Keystrokes as typed into the find box, each until the list has been laid out and drawn.
    QLineEdit* find = form.LibraryManager->filterBox;
    find->setFocus();
    std::vector<double> keystrokes;
    for (int round = 0; round < 3; ++round) {
        // The box goes through 9, 91, 912, 91, 9 and empty, so both narrowing and widening the
        // list are measured, and each round ends with the box empty again. Three rounds give 18
        // keystrokes.
        for (const Qt::Key key : {Qt::Key_9, Qt::Key_1, Qt::Key_2, Qt::Key_Backspace,
                                  Qt::Key_Backspace, Qt::Key_Backspace}) {
            t0 = Clock::now();
            QTest::keyClick(find, key);
            // repaint() draws at once, where update() would only queue the drawing for later.
            form.LibraryManager->list->viewport()->repaint();
            QCoreApplication::processEvents();
            // Taken before the optional print below, so printing doesn't count towards the
            // keystroke.
            keystrokes.push_back(milliseconds(Clock::now() - t0));
            if (std::getenv("MORVISH_BENCH_EACH_KEY"))
                std::printf("  \"%s\": %.1f ms, %d rows\n", qPrintable(find->text()),
                            keystrokes.back(), form.LibraryManager->list->model()->rowCount());
        }
    }
    std::printf("library window, 100,000 patches (%lld bytes): read into the model %.1f ms, "
                "filter %.1f ms, rename written %.1f ms, delete written %.1f ms (medians); "
                "window opened %.1f ms\n",
                static_cast<long long>(file.size()), median(read), median(filter), median(rename),
                median(remove), open);
    std::printf("find box, 100,000 patches: one keystroke, list drawn included: median %.1f ms, "
                "slowest %.1f ms (%zu keystrokes)\n",
                median(keystrokes), *std::max_element(keystrokes.begin(), keystrokes.end()),
                keystrokes.size());
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application object is made, because Qt picks its platform there. A platform
    // already named in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Line-buffered, so that a child process (the JACK server) never inherits unprinted lines.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TApplication application(argc, argv);
    // --library-window: the library window's figures alone (bench/startup.sh prints them).
    if (argc > 1 && std::string_view(argv[1]) == "--library-window") {
        // The option counts only as the first argument; anywhere else it is ignored and the full
        // set runs.
        benchLibraryWindow();
        return 0;
    }
    benchReception();
    benchSendMemory();
#if MORVISH_BENCH_JACK
    benchSendJack();
#endif
    benchLibrary();
    benchLibraryWindow();
    return 0;
}
