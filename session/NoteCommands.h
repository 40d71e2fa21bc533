#pragma once

#include "session/Channels.h"

#include <QObject>

#include <functional>

class QTimer;

// The notes the program sounds and stops by itself: All notes off on the parts' channels, and
// the short test note of a group. Both go straight out, past the transmitter: they carry no
// field.
class NoteCommands : public QObject {
    Q_OBJECT
public:
    using Output = std::function<void(int status, int data1, int data2)>;
    // Runs the note-off at the end of a test note, reporting its error (it comes from a timer).
    using Guard = std::function<void(const std::function<void()>& action)>;

    static constexpr int TestNoteMs = 400;

    NoteCommands(Output output, Guard guard, QObject* parent = nullptr);

    // All notes off and sustain off on each part's channel. Every message is tried, as a note
    // left sounding is worse than a repeated error; the first failure is thrown at the end.
    void AllNotesOff(const Channels& channels);

    // A note on `channel` (0 to 15) for TestNoteMs; a test note still sounding ends first. The
    // note is clamped into 0..127.
    void PlayTestNote(int channel, int note, int velocity);
    // Ends the test note sounding, if any.
    void StopTestNote();
    bool TestNoteSounding() const { return testNote_.channel >= 0; }

private:
    Output output_;
    Guard guard_;
    // The test note sounding, if any: its channel index and note.
    struct TestNote {
        int channel = -1;
        int note = 0;
    } testNote_;
    QTimer* timer_ = nullptr;
};
