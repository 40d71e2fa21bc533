/*
 * Checks the MIDI monitor window and the limit that holds the output to the speed of a MIDI cable.
 * With the limit off, messages go out within the call; with it on, they wait in MidiPacer and
 * leave as the event loop runs, so the tests handle events until the expected count is reached.
 * The three messages of an NRPN change make one monitor line, so the 348 messages of Send all
 * groups give 116 lines. The sent messages are compared with a list built from the parameter map.
 * The monitor takes in nothing while it is closed or paused.
 */
#include "support/EventWaits.h"
#include "support/FormFixture.h"

#include "controls/MidiMonitor.h"
#include "core/OutputPacer.h"
#include "core/ParameterMap.h"
#include "midi/PacedOutput.h"
#include "midi/TMidiOutput.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using WindowSupport::NrpnSent;
using Sends = std::vector<NrpnSent>;

class FormMonitor : public FormFixture {
protected:
    MidiMonitor& openMonitor() {
        form->MonitorAction->trigger();
        EXPECT_NE(form->Monitor, nullptr);
        EXPECT_TRUE(form->Monitor->isVisible());
        return *form->Monitor;
    }

    // The lines the monitor lists once what waits for the next batch is in.
    QStringList monitorLines() {
        // Records wait for a batch before they become rows, so without this call the latest ones
        // could be missing. It runs on each call, which lets the tests poll this method.
        form->Monitor->TakeBatch();
        QStringList lines;
        for (int row = 0; row < form->Monitor->Lines().rowCount(); ++row)
            lines << form->Monitor->Lines().Text(row);
        return lines;
    }

    // The column of every monitor line.
    QStringList column(const QStringList& lines, int index) {
        QStringList out;
        // value() gives an empty string when a line has too few columns, so a malformed line fails
        // the comparison instead of stopping the program.
        for (const QString& line : lines)
            out << line.split('\t').value(index);
        return out;
    }

    // What Send all groups sends, field by field, in the window's order.
    Sends allGroups() const {
        // Uses the fields' positions at the moment of the call and the starting channels 1, 2 and
        // 10, so it fits a window whose channel boxes were left alone.
        Sends expected;
        for (const auto& g : ParameterMap::groups()) {
            const int channel = g.channelBox == ParameterMap::ChannelBox::Ea1Part1   ? 0
                                : g.channelBox == ParameterMap::ChannelBox::Ea1Part2 ? 1
                                                                                     : 9;
            for (const auto& f : g.fields) {
                const TDragTweak* w = form->Field(QLatin1String(f.name.data(), f.name.size()));
                // Same rule as for the real send: a two-entry list gives 0 or 127, a longer one
                // its position.
                const int value = w->Items().size() == 2 ? w->Position() * 127 : w->Position();
                expected.push_back({0xB0 + channel, g.msb, f.lsb, value});
            }
        }
        return expected;
    }
};

TEST_F(FormMonitor, LimitOffSendsAtOnceAndTheMonitorNamesEachMessage) {
    start();
    EXPECT_FALSE(form->DinLimitAction->isChecked());
    openMonitor();
    form->SendAllAction->trigger();
    // Everything went out before any event was handled, byte for byte as without the monitor.
    EXPECT_EQ(sentSequences(), allGroups());

    TDragTweak* cutoff = field("DragTweak9");
    QTest::mouseClick(cutoff, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    bus->clearSent();
    QTest::keyPress(cutoff, Qt::Key_Z);
    QTest::keyRelease(cutoff, Qt::Key_Z);
    QTest::keyClick(cutoff, Qt::Key_Escape);
    ASSERT_EQ(sent().size(), 8u); // note on, off; all notes off and sustain off on 3 channels
    // These three messages address MSB 2, LSB 2 and set it to 64, so they are listed as one
    // incoming line. The system exclusive message makes the second.
    ASSERT_TRUE(bus->deliver(0, {0xB9, 99, 2}));
    ASSERT_TRUE(bus->deliver(0, {0xB9, 98, 2}));
    ASSERT_TRUE(bus->deliver(0, {0xB9, 6, 64}));
    ASSERT_TRUE(bus->deliver(0, {0xF0, 0x42, 0x30, 0x00, 0xF7}));
    QStringList lines;
    ASSERT_TRUE(HandleEventsUntil([&] {
        lines = monitorLines();
        // The burst gives 116 lines, the click 1, the keys 8 and the input 2, which makes 127.
        return lines.size() == 116 + 1 + 8 + 2;
    }));
    const QStringList meanings = column(lines, MonitorLines::MeaningColumn);
    EXPECT_EQ(meanings[0], "EA-1 Part 1 Porta = 25, ch 1");
    // 63, 62 and 06 are controllers 99, 98 and 6 in hex, and the last byte, 19, is the 25 named in
    // the meaning.
    EXPECT_EQ(column(lines, MonitorLines::BytesColumn)[0], "B0 63 03 B0 62 00 B0 06 19");
    // The click on the field sent its value as it is released.
    EXPECT_TRUE(meanings[116].startsWith("EA-1 Part 1 cutoff = ")) << meanings[116].toStdString();
    EXPECT_TRUE(meanings[117].startsWith("Note on C2 (36) velocity "))
        << meanings[117].toStdString();
    EXPECT_EQ(meanings[118], "Note off C2 (36) velocity 0, ch 1");
    EXPECT_EQ(meanings[119], "All notes off, ch 1");
    EXPECT_EQ(meanings[120], "Controller 64 = 0, ch 1");
    // From index 119 on, all notes off and controller 64 alternate for channels 1, 2 and 10, which
    // puts channel 10 at 123.
    EXPECT_EQ(meanings[123], "All notes off, ch 10");
    EXPECT_EQ(meanings[125], "ER-1 Synth 1 pitch = 64, ch 10");
    EXPECT_EQ(meanings[126], "System exclusive, 5 bytes");
    const QStringList directions = column(lines, MonitorLines::DirectionColumn);
    // The burst, the click and the keys: 116 + 1 + 8.
    EXPECT_EQ(directions.count("Out"), 125);
    EXPECT_EQ(column(lines, MonitorLines::PortColumn)[0], "Out A");
    EXPECT_EQ(directions[125], "In");
    EXPECT_EQ(column(lines, MonitorLines::PortColumn)[125], "In A");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormMonitor, TheControllersMessagesShowUnderTheirOwnSource) {
    start();
    form->ControllerClick();
    choose(form->controllerbox, form->controllerbox->findText("In B"));
    form->ControllerWindow->close();
    MidiMonitor& monitor = openMonitor();
    // Indexes of the bus's inputs: 0 is In A, where the instruments send, and 1 is In B, chosen
    // above as the controller.
    constexpr int InstrumentIn = 0, ControllerIn = 1;
    // The controller sends what an instrument could (an NRPN address), a note and a knob.
    for (const Bytes& m :
         std::vector<Bytes>{{0xB0, 99, 3}, {0xB0, 98, 8}, {0x90, 60, 100}, {0xB3, 74, 10}})
        ASSERT_TRUE(bus->deliver(ControllerIn, m));
    ASSERT_TRUE(bus->deliver(InstrumentIn, {0xB0, 64, 127}));
    QStringList lines;
    ASSERT_TRUE(HandleEventsUntil([&] {
        lines = monitorLines();
        // Five messages must give five lines. The controller's 99 and 98 stay plain controllers
        // and are not held back as the start of an NRPN sequence.
        return lines.size() == 5;
    }));
    QStringList shown; // without the time
    for (const QString& line : lines)
        shown << line.section('\t', 1);
    // The two inputs are read by turns: the order between them is not fixed.
    shown.sort();
    EXPECT_EQ(shown,
              (QStringList{"In\tIn A\tB0 40 7F\tController 64 = 127, ch 1",
                           "In\tIn B (controller)\t90 3C 64\tNote on C4 (60) velocity 100, ch 1",
                           "In\tIn B (controller)\tB0 62 08\tController 98 = 8, ch 1",
                           "In\tIn B (controller)\tB0 63 03\tController 99 = 3, ch 1",
                           "In\tIn B (controller)\tB3 4A 0A\tController 74 = 10, ch 4"}));
    // The rates are the instruments' cable's: the controller's bytes are not among them.
    QTest::qWait(300);
    monitor.TakeBatch();
    // The instrument sent one message of three bytes. With the controller's four messages counted
    // in, the figure would be 15.
    EXPECT_EQ(monitor.InRate()->text(), "In: 3 B/s");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormMonitor, LimitOnPacesTheOutputAndIsRemembered) {
    start();
    form->DinLimitAction->trigger();
    ASSERT_TRUE(form->MidiPacer->Limited());
    MidiMonitor& monitor = openMonitor();
    const auto started = std::chrono::steady_clock::now();
    form->SendAllAction->trigger();
    // Messages here have three bytes each. What leaves before any event is handled may use up one
    // window's budget, but no more.
    EXPECT_LE(sent().size() * 3, std::size_t(OutputPacer::MaxBytesPerWindow));
    ASSERT_TRUE(HandleEventsUntil([&] { return sent().size() == 348; }));
    // 1,044 bytes at no more than 3,125 a second.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 320ms);
    EXPECT_EQ(sentSequences(), allGroups());

    // The monitor shows what went out when it went: no 100 ms holds more than the budget.
    const QStringList times = column(monitorLines(), MonitorLines::TimeColumn);
    ASSERT_EQ(times.size(), 116);
    // Slides the 100 ms window along by letting each line open one. Lines less than 0.1 s later
    // are added at nine bytes apiece, for three messages of three bytes.
    for (qsizetype first = 0; first < times.size(); ++first) {
        int bytes = 0;
        for (qsizetype i = first;
             i < times.size() && times[i].toDouble() < times[first].toDouble() + 0.1; ++i)
            bytes += 9;
        ASSERT_LE(bytes, OutputPacer::MaxBytesPerWindow + 9)
            << "from line " << first; // the time column is rounded to 1 ms
    }
    // mid(5) skips the label and its space, and section() takes the number in front of the unit.
    EXPECT_GT(monitor.OutRate()->text().mid(5).section(' ', 0, 0).toInt(), 0);

    closeForm();
    // Read after closing. The next start must then put the limit in force without the action being
    // triggered.
    EXPECT_EQ(stored("dinlimit"), "1");
    start();
    EXPECT_TRUE(form->DinLimitAction->isChecked());
    EXPECT_TRUE(form->MidiPacer->Limited());
    form->DinLimitAction->trigger();
    EXPECT_FALSE(form->MidiPacer->Limited());
    closeForm();
    EXPECT_EQ(stored("dinlimit"), "0");
}

TEST_F(FormMonitor, LimitOnADragSendsItsLastValueAndNotesDoNotWaitBehindIt) {
    start();
    form->DinLimitAction->trigger();
    form->SendAllAction->trigger(); // a burst waits
    TDragTweak* cutoff = field("DragTweak9");
    const int f = cutoff->BoundField();
    // Stands for a drag: a hundred values for one field, each handed to the sender with no event
    // handled by the test in between, while the burst is still waiting.
    for (int value = 0; value < 100; ++value) {
        form->Model().set(f, value, ChangeOrigin::User);
        form->SendParameter(f);
    }
    QTest::mouseClick(cutoff, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    // Counted after the click, so that what had already left is not held against the note.
    const std::size_t before = sent().size();
    QTest::keyPress(cutoff, Qt::Key_Z);
    ASSERT_TRUE(HandleEventsUntil([&] {
        // Both iterators must belong to the same vector, so the messages are copied once for each
        // check.
        const auto s = sent();
        return std::any_of(s.begin() + std::ptrdiff_t(before), s.end(),
                           [](const auto& m) { return (m[0] & 0xF0) == 0x90; });
    }));
    // The note went out with at most one sequence before it.
    const auto s = sent();
    const auto note = std::find_if(s.begin() + std::ptrdiff_t(before), s.end(),
                                   [](const auto& m) { return (m[0] & 0xF0) == 0x90; });
    // Three messages make one sequence. A sequence already begun must be finished, because a
    // receiver needs its address and value together, but no second one may go ahead of the note.
    EXPECT_LE(note - (s.begin() + std::ptrdiff_t(before)), 3);
    QTest::keyRelease(cutoff, Qt::Key_Z);
    // Waits until the pacer is empty; otherwise the comparisons below would see just part of the
    // burst.
    ASSERT_TRUE(HandleEventsUntil([&] { return !form->MidiPacer->Waiting(); }));

    // Notes leave in between the NRPN sequences, so they are taken out before the rest is read in
    // threes. The high four bits of the status tell the two kinds apart, and the low four are the
    // channel.
    std::vector<std::vector<unsigned char>> nrpns, notes;
    for (const auto& m : sent())
        ((m[0] & 0xF0) == 0xB0 ? nrpns : notes).push_back(m);
    EXPECT_EQ(notes.size(), 2u);
    const auto read = WindowSupport::ReadNrpnSequences(nrpns);
    ASSERT_TRUE(read);
    // The drag's steps replaced cutoff's value waiting in the burst: it went out once, with
    // the last value, and every other field's value went out too.
    Sends expected = allGroups();
    for (NrpnSent& n : expected)
        if (n.msb == 3 && n.lsb == cutoff->Tag && n.status == 0xB0)
            n.value = 99;
    // The order is compared as well: cutoff keeps the place it had in the burst although its value
    // was replaced while waiting.
    EXPECT_EQ(*read, expected);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormMonitor, LimitOnAClosedPortSaysSoAtOnceAndClosingSendsWhatWaits) {
    start();
    form->DinLimitAction->trigger();
    form->SendAllAction->trigger();
    ASSERT_TRUE(form->MidiPacer->Waiting());
    TDragTweak* cutoff = field("DragTweak9");
    QTest::mouseClick(cutoff, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    QTest::keyPress(cutoff, Qt::Key_Z);
    // Z is still down and the burst still waits, so closing has to stop the note as well as empty
    // the pacer.
    closeForm();
    // The window's closing sent everything that waited, the stopped note among it.
    const auto s = sent();
    // 116 sequences of three messages, plus the note on and its note off. The click on cutoff adds
    // nothing, since its value took the place of the one waiting.
    ASSERT_EQ(s.size(), 348u + 2u);
    EXPECT_EQ(std::count(s.begin(), s.end(), std::vector<unsigned char>{0x80, 36, 0}), 1);

    start();
    form->MidiOutput1->Close();
    form->SendAllAction->trigger();
    EXPECT_EQ(errors.size(), 1);
    // With no port open, nothing may be left in the queue to go out later; the whole command ends
    // in one error.
    EXPECT_FALSE(form->MidiPacer->Waiting());
}

TEST_F(FormMonitor, PauseClearCopySaveAndTheLastLinesKept) {
    start();
    MidiMonitor& monitor = openMonitor();
    // Every control of the window has an accessible name.
    for (QWidget* w : monitor.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }

    const std::uint8_t note[] = {0x90, 60, 100};
    // Goes fifty past the limit, so older lines have to give way for the count to stay at
    // MaxLines.
    for (int i = 0; i < MonitorLines::MaxLines + 50; ++i)
        monitor.Record(MonitorDecoder::Direction::In, "In A", note, 3);
    QStringList lines = monitorLines();
    ASSERT_EQ(lines.size(), MonitorLines::MaxLines);
    // Following the bottom.
    QScrollBar* bar = monitor.View()->verticalScrollBar();
    // Lets the view catch up with the new rows before its scroll bar is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolled up, the list stays where the user put it.
    bar->setValue(0);
    monitor.Record(MonitorDecoder::Direction::In, "In A", note, 3);
    monitorLines();
    EXPECT_EQ(bar->value(), 0);

    QTest::mouseClick(monitor.ClearButton(), Qt::LeftButton);
    EXPECT_EQ(monitor.Lines().rowCount(), 0);

    // What is recorded during a pause is dropped and not held back: after the second click the
    // list has just the two lines recorded later.
    monitor.PauseButton()->click();
    monitor.Record(MonitorDecoder::Direction::In, "In A", note, 3);
    EXPECT_TRUE(monitorLines().isEmpty());
    monitor.PauseButton()->click();
    const std::uint8_t off[] = {0xB0, 123, 0};
    monitor.Record(MonitorDecoder::Direction::Out, "Out A", note, 3);
    monitor.Record(MonitorDecoder::Direction::Out, "Out A", off, 3);
    lines = monitorLines();
    ASSERT_EQ(lines.size(), 2);

    // Row 1 is the second line. Copy takes the selected row alone and ends it with a plain
    // newline.
    monitor.View()->selectRow(1);
    QTest::mouseClick(monitor.CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), lines[1] + "\n");
    // The time in the first column changes from run to run, so the comparison starts at the tab
    // after it.
    EXPECT_TRUE(lines[1].endsWith("\tOut\tOut A\tB0 7B 00\tAll notes off, ch 1"))
        << lines[1].toStdString();

    const QString path = dir.path() + "/monitor.txt";
    // Answers in place of a file dialog, so the test runs unattended. The lambda refers to path,
    // which has to stay alive until the click.
    monitor.ChooseSaveFile = [&] { return path; };
    QTest::mouseClick(monitor.SaveButton(), Qt::LeftButton);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A text file with the system's line ends.
#ifdef Q_OS_WIN
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    // The file is read without text translation, so its line ends are compared as stored. The last
    // line has one too.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), lines.join(lineEnd) + lineEnd);
    EXPECT_TRUE(errors.isEmpty());

    monitor.ChooseSaveFile = [&] { return dir.path() + "/no such folder/monitor.txt"; };
    QTest::mouseClick(monitor.SaveButton(), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    // The reason after the colon comes from the system, so just the part before it is compared.
    EXPECT_TRUE(errors[0].startsWith("Cannot save " + dir.path() + "/no such folder/monitor.txt: "))
        << errors[0].toStdString();
}

TEST_F(FormMonitor, ClosedItSeesNothingAndTheLoadBarTurnsRedAboveTheCable) {
    start();
    MidiMonitor& monitor = openMonitor();
    monitor.close();
    form->SendAllAction->trigger();
    ASSERT_TRUE(bus->deliver(0, {0x90, 60, 1}));
    // Gives the delivered note time to come through the event loop. Checked at once, the list
    // could be empty just because nothing had been handled yet.
    HandleEventsFor(50ms);
    form->MonitorAction->trigger();
    EXPECT_TRUE(monitorLines().isEmpty());

    // Without the limit, Send all groups is far above the cable's speed.
    form->SendAllAction->trigger();
    form->SendAllAction->trigger();
    form->SendAllAction->trigger();
    form->SendAllAction->trigger();
    // The load is a percentage with 100 standing for the cable's speed. It is refreshed while
    // events run, so the test waits for it, up to two seconds.
    ASSERT_TRUE(HandleEventsUntil([&] { return monitor.OutLoad()->value() > 100; }, 2s));
    EXPECT_TRUE(monitor.OutLoad()->styleSheet().contains("red"));
    // Four bursts of 1,044 bytes make 4,176, above the cable's 3,125 a second. The burst sent
    // while the monitor was closed is not counted, as five would make 5,220.
    EXPECT_EQ(monitor.OutRate()->text(), "Out: 4176 B/s");
}

} // namespace
