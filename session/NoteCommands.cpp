/*
 * Sends notes straight through the output callback: a sweep that silences the parts' three
 * channels, and one test note at a time, ended by a one-shot timer. PlayTestNote first calls
 * StopTestNote, and the timer ends the note by the same call, through the guard when one is set.
 * The two share testNote_, whose channel of -1 means that no test note sounds.
 */
#include "session/NoteCommands.h"

#include "core/AllNotesOff.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

NoteCommands::NoteCommands(Output output, Guard guard, QObject* parent)
    : QObject(parent), output_(std::move(output)), guard_(std::move(guard)) {}

void NoteCommands::AllNotesOff(const Channels& parts) {
    const int channels[] = {parts.of(Channels::Part::Ea1Part1), parts.of(Channels::Part::Ea1Part2),
                            parts.of(Channels::Part::Er1)};
    // The first failure is reported once (no send of fields: the commands' rule is not its own).
    std::exception_ptr failure;
    for (const auto& message : AllNotesOff::Messages(channels)) {
        try {
            output_(message.status, message.data1, message.data2);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void NoteCommands::PlayTestNote(int channel, int note, int velocity) {
    StopTestNote();
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] {
            if (guard_)
                guard_([this] { StopTestNote(); });
            else
                StopTestNote();
        });
    }
    note = std::clamp(note, 0, 127);
    // Recorded first, so that a send failing part way still ends with a note-off.
    testNote_ = {channel, note};
    timer_->start(TestNoteMs);
    output_(0x90 + channel, note, velocity);
}

void NoteCommands::StopTestNote() {
    if (timer_)
        timer_->stop();
    // Emptied before the send, so a second call sends nothing even if this note-off throws.
    // Channel 3 gives status 0x83.
    const TestNote note = std::exchange(testNote_, {});
    if (note.channel >= 0)
        output_(0x80 + note.channel, note.note, 0);
}
