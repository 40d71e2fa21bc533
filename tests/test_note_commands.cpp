#include "core/Errors.h"
#include "session/NoteCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

using Message = std::array<int, 3>;
using Part = Channels::Part;

// An output that keeps what went out and refuses the messages numbered in `failing` (1 for the
// first).
struct Wire {
    explicit Wire(std::vector<int> refused = {}) : failing(std::move(refused)) {}
    std::vector<int> failing;
    int count = 0;
    std::vector<Message> out;
    QStringList errors; // what the guard reported
    NoteCommands notes{[this](int status, int data1, int data2) {
                           ++count;
                           for (const int f : failing)
                               if (f == count)
                                   throw EmidioutputError("the port is gone");
                           out.push_back({status, data1, data2});
                       },
                       [this](const std::function<void()>& action) {
                           try {
                               action();
                           } catch (const std::exception& error) {
                               errors.append(QString::fromUtf8(error.what()));
                           }
                       }};
};

// All notes off tries every message whatever fails, and throws the first failure at the end.
TEST(NoteCommands, AllNotesOffTriesEveryMessageAndReportsTheFirstFailure) {
    Channels channels;
    channels.set(Part::Ea1Part1, 0);
    channels.set(Part::Ea1Part2, 4);
    channels.set(Part::Er1, 9);
    const std::vector<Message> all = {{0xB0, 123, 0}, {0xB0, 64, 0},  {0xB4, 123, 0},
                                      {0xB4, 64, 0},  {0xB9, 123, 0}, {0xB9, 64, 0}};
    const struct {
        std::vector<int> failing;
        bool throws;
    } cases[] = {{{}, false}, {{1}, true}, {{3, 6}, true}, {{1, 2, 3, 4, 5, 6}, true}};
    for (const auto& c : cases) {
        Wire wire{c.failing};
        if (c.throws)
            EXPECT_THROW(wire.notes.AllNotesOff(channels), EmidioutputError);
        else
            wire.notes.AllNotesOff(channels);
        EXPECT_EQ(wire.count, 6);
        std::vector<Message> expected;
        for (int i = 0; i < 6; ++i)
            if (std::find(c.failing.begin(), c.failing.end(), i + 1) == c.failing.end())
                expected.push_back(all[std::size_t(i)]);
        EXPECT_EQ(wire.out, expected);
    }
}

// The test note: its note-off after TestNoteMs, or at once before the next one; a failed
// note-on still ends with a note-off, and a failed note-off from the timer is reported.
TEST(NoteCommands, ATestNoteEndsAfterItsTimeOrBeforeTheNext) {
    Wire wire;
    wire.notes.PlayTestNote(2, 36, 100);
    wire.notes.PlayTestNote(9, 200, 64); // clamped to 127
    EXPECT_EQ(wire.out, (std::vector<Message>{{0x92, 36, 100}, {0x82, 36, 0}, {0x99, 127, 64}}));
    QElapsedTimer clock;
    clock.start();
    while (wire.notes.TestNoteSounding() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(clock.elapsed(), NoteCommands::TestNoteMs - 50);
    EXPECT_EQ(wire.out.back(), (Message{0x89, 127, 0}));

    Wire failing{{1, 2}};
    EXPECT_THROW(failing.notes.PlayTestNote(0, 60, 90), EmidioutputError);
    EXPECT_TRUE(failing.notes.TestNoteSounding());
    clock.restart();
    while (failing.notes.TestNoteSounding() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(failing.errors, QStringList{QStringLiteral("the port is gone")});
    EXPECT_EQ(failing.count, 2);
}

} // namespace
