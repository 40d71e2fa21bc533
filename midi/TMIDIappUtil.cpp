/*
 * Turns computer-keyboard presses into MIDI notes, and also lists devices and sends single short
 * messages. A key's semitone offset picks its slot in held_; NotesOn() adds octave, transpose and
 * the play mode's intervals, records the notes and channel in that slot, then sends them.
 * NotesOff() reads the slot back, so it stops the same notes even after the settings have changed.
 * Messages leave through SendShort(), which does nothing until OUTPUT is set. ReleaseAllHeld()
 * empties the slots when key releases can no longer arrive.
 */
#include "TMIDIappUtil.h"

#include "core/MidiChannel.h"

#include "PacedOutput.h"
#include "TMidiInput.h"
#include "TMidiOutput.h"
#include "core/AllNotesOff.h"
#include "core/KeyCodes.h"
#include "core/NoteNames.h"
#include "core/SharedRandom.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <span>
#include <utility>

namespace {

using AllNotesOff::SustainController;
// A sustain value from 64 up holds the notes.
constexpr int SustainOn = 64;

// Note keys by virtual-key code (US key caps) and their offset in semitones.
constexpr std::pair<std::uint16_t, int> NoteKeys[] = {
    {'Z', 0},
    {'S', 1},
    {'X', 2},
    {'D', 3},
    {'C', 4},
    {'V', 5},
    {'G', 6},
    {'B', 7},
    {'H', 8},
    {'N', 9},
    {'J', 10},
    {'M', 11},
    {'Q', 12},
    {KeyCode::Comma, 12},
    {'2', 13},
    {'L', 13},
    {'W', 14},
    {KeyCode::Period, 14},
    {'3', 15},
    {KeyCode::Semicolon, 15},
    {'E', 16},
    {KeyCode::Slash, 16},
    {'R', 17},
    {'5', 18},
    {'T', 19},
    {'6', 20},
    {'Y', 21},
    {'7', 22},
    {'U', 23},
    {'I', 24},
    {'9', 25},
    {'O', 26},
    {'0', 27},
    {'P', 28},
    {KeyCode::BracketLeft, 29},
    {KeyCode::Equals, 30},
    {KeyCode::BracketRight, 31},
    {KeyCode::Backslash, 32},
};

// The offset also indexes held_, whose KeyCount of 33 fits 0 to 32 exactly; a higher offset in
// NoteKeys needs a larger KeyCount. Returns -1 for a key that plays no note.
int offsetOfKey(std::uint16_t key) {
    for (const auto& [code, offset] : NoteKeys)
        if (code == key)
            return offset;
    return -1;
}

// Only the first count intervals are played. The unused places are zero, so too large a count
// would sound the key's own note again.
struct ModeNotes {
    std::array<int, 5> intervals;
    int count;
    const char* label; // interval modes name only the key's note, then this
};

// Indexed by TPlayMode, so the rows must keep the enum's order.
constexpr ModeNotes Modes[] = {
    {{0}, 1, nullptr},               // pmNote
    {{0, 4, 7, 12}, 4, nullptr},     // pmMajor
    {{0, 3, 7, 12}, 4, nullptr},     // pmMinor
    {{0, 4, 7, 11}, 4, nullptr},     // pmMajor7th
    {{0, 3, 7, 11}, 4, nullptr},     // pmMinor7th
    {{0, 3, 6, 11}, 4, nullptr},     // pmMinor7th5
    {{0, 3, 6, 10}, 4, nullptr},     // pmDiminished
    {{0, 4, 7, 10}, 4, nullptr},     // pmDominant7th
    {{0, 4, 7, 11, 14}, 5, nullptr}, // pmMajor9th
    {{0, 3, 7, 10, 14}, 5, nullptr}, // pmMinor9th
    {{0, 2}, 2, "2nd"},              // pm2nd
    {{0, 4}, 2, "3rd"},              // pm3rd
    {{0, 5}, 2, "4th"},              // pm4th
    {{0, 7}, 2, "5th"},              // pm5th
    {{0, 9}, 2, "6th"},              // pm6th
    {{0, 11}, 2, "7th"},             // pm7th
    {{0, 12}, 2, nullptr},           // pm8th
};
// Catches a missing or extra row, but not two rows swapped.
static_assert(std::size(Modes) == pm8th + 1);

const ModeNotes& modeOf(TPlayMode mode) {
    const int index = static_cast<int>(mode);
    return Modes[index >= 0 && index <= pm8th ? index : 0];
}

bool isMidiNote(int note) {
    return note >= 0 && note <= 127;
}

} // namespace

TMIDIappUtil::TMIDIappUtil() = default;

QString TMIDIappUtil::GetAppFolder() {
    return QCoreApplication::applicationDirPath();
}

void TMIDIappUtil::ListOutputDevices(QStringList& list) {
    list.clear();
    if (!OUTPUT)
        return;
    for (int i = 0; i < OUTPUT->NumDevs(); ++i) {
        OUTPUT->SetDeviceID(i);
        list.append(OUTPUT->ProductName());
    }
}

void TMIDIappUtil::ListInputDevices(QStringList& list) {
    list.clear();
    if (!INPUT)
        return;
    // SetDeviceID() throws while the input is open, so list the devices only when it is closed.
    // The loop leaves the last device selected.
    for (int i = 0; i < INPUT->NumDevs(); ++i) {
        INPUT->SetDeviceID(i);
        list.append(INPUT->ProductName());
    }
}

void TMIDIappUtil::SendShort(int status, int data1, int data2) {
    if (!OUTPUT)
        return; // no port yet: nothing goes out before the devices are open
    if (Paced) {
        Paced->Send(static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                    static_cast<std::uint8_t>(data2));
        return;
    }
    OUTPUT->PutShort(static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                     static_cast<std::uint8_t>(data2));
}

// An odd first draw means downwards; the second draw is the distance. With Velocity 97, a distance
// of 5 gives 92 or 102. The way down stops at 1 because a note-on with velocity 0 means note-off
// in MIDI.
int TMIDIappUtil::RandomVelocity() {
    const bool down = SharedRandom::below(VelRnd) % 2 == 1;
    const int r = SharedRandom::below(VelRnd);
    return down ? std::max(Velocity - r, 1) : std::min(Velocity + r, 127);
}

QString TMIDIappUtil::NoteName(int note) {
    return NoteNames::Name(note) + QLatin1Char(' ');
}

void TMIDIappUtil::HandleKeyDown(std::uint16_t key, TShiftState shift) {
    // Only Alt alone or Ctrl alone turns the key away; Ctrl+Alt, or either one with Shift, still
    // plays.
    const TShiftState modifiers = shift & (ssShift | ssAlt | ssCtrl);
    if (modifiers == ssAlt || modifiers == ssCtrl)
        return;
    if (const int offset = offsetOfKey(key); offset >= 0) {
        // Keeps key repeat from striking the note again. Keys sharing an offset, such as Q and
        // comma at 12, share this flag too: the second is ignored, and releasing either one stops
        // the note.
        if (held_[offset].held)
            return;
        held_[offset].held = true;
        NotesOn(offset);
        return;
    }
    switch (key) {
    case KeyCode::Space:
        if (sustainHeld_)
            return;
        sustainHeld_ = true;
        // The channel is kept so that the release lifts the sustain where it was pressed, even if
        // Channel has changed since.
        sustainChannel_ = ChannelIndex(Channel);
        SendShort(0xB0 + sustainChannel_, SustainController, SustainOn);
        break;
    case KeyCode::F3:
        OctaveDown();
        break;
    case KeyCode::F4:
        OctaveUp();
        break;
    case KeyCode::F7:
        StepTranspose(TransposeDirection::Down);
        break;
    case KeyCode::F8:
        StepTranspose(TransposeDirection::Up);
        break;
    default:
        break;
    }
}

bool TMIDIappUtil::PlaysKey(std::uint16_t key) {
    switch (key) {
    case KeyCode::Space:
    case KeyCode::F3:
    case KeyCode::F4:
    case KeyCode::F7:
    case KeyCode::F8:
        return true;
    default:
        return offsetOfKey(key) >= 0;
    }
}

// Modifiers are not looked at, so a key pressed plain still stops when Ctrl or Alt is down at its
// release.
void TMIDIappUtil::HandleKeyUp(std::uint16_t key, TShiftState) {
    if (const int offset = offsetOfKey(key); offset >= 0) {
        if (!held_[offset].held)
            return;
        held_[offset].held = false;
        NotesOff(offset);
        return;
    }
    if (key == KeyCode::Space && sustainHeld_) {
        sustainHeld_ = false;
        SendShort(0xB0 + sustainChannel_, SustainController, 0);
    }
}

void TMIDIappUtil::NotesOn(int offset) {
    const ModeNotes& mode = modeOf(Playmode);
    // With Octave 3, no transpose and key X (offset 2), base is 38, and pmMajor plays 38, 42, 45
    // and 50.
    const int base = Octave * 12 + offset + transpose_;
    const int status = 0x90 + ChannelIndex(Channel);
    // The notes are recorded before any goes out, so that a press whose send fails part way
    // still has its release stop what did go out.
    HeldKey& key = held_[offset];
    // Set even when no note is in range, as with Octave 10 and offset 32 (base 152): the release
    // then sends nothing instead of working the notes out again.
    key.sounding = true;
    key.channel = ChannelIndex(Channel);
    key.count = 0;
    for (int i = 0; i < mode.count; ++i)
        if (const int note = base + mode.intervals[i]; isMidiNote(note))
            key.notes[key.count++] = note;
    QString text;
    int velocity = 0;
    for (int i = 0; i < mode.count; ++i) {
        const int note = base + mode.intervals[i];
        velocity = RandomVelocity();
        // Notes beyond the MIDI range are skipped, on release too, so both reach the same notes.
        if (isMidiNote(note))
            SendShort(status, note, velocity);
        if (!mode.label || i == 0)
            text += NoteName(note);
    }
    if (Playmode == pmNote)
        text += QStringLiteral(" (v%1)").arg(velocity);
    else if (mode.label)
        text += QLatin1String(mode.label);
    // Reached only if no send threw; otherwise Note() keeps the former text.
    note_ = text;
}

void TMIDIappUtil::sendNotesOff(const HeldKey& key) {
    for (int i = 0; i < key.count; ++i)
        SendShort(0x80 + key.channel, key.notes[i], 0);
}

void TMIDIappUtil::NotesOff(int offset) {
    HeldKey& key = held_[offset];
    if (key.sounding) {
        key.sounding = false;
        sendNotesOff(key);
        return;
    }
    // No press recorded: the notes the key plays now.
    const ModeNotes& mode = modeOf(Playmode);
    // This uses the settings as they are now, so it matches notes started earlier only if octave,
    // transpose, mode and channel are unchanged.
    const int base = Octave * 12 + offset + transpose_;
    const int status = 0x80 + ChannelIndex(Channel);
    for (int i = 0; i < mode.count; ++i) {
        const int note = base + mode.intervals[i];
        if (isMidiNote(note))
            SendShort(status, note, 0);
    }
}

int TMIDIappUtil::OctaveUp() {
    if (Octave < MaxOctave)
        ++Octave;
    return Octave;
}

int TMIDIappUtil::OctaveDown() {
    if (Octave > 0)
        --Octave;
    return Octave;
}

void TMIDIappUtil::StepTranspose(TransposeDirection direction) {
    if (direction == TransposeDirection::Up && transpose_ < MaxTranspose)
        ++transpose_;
    else if (direction == TransposeDirection::Down && transpose_ > -MaxTranspose)
        --transpose_;
}

void TMIDIappUtil::SetTranspose(int semitones) {
    transpose_ = std::clamp(semitones, -MaxTranspose, MaxTranspose);
}

// The later key-up of a key that is still down finds its flag cleared and sends nothing.
void TMIDIappUtil::ReleaseAllHeld() {
    // Flags are cleared first, so a failing send cannot leave a key marked as held.
    const std::array<HeldKey, KeyCount> held = std::exchange(held_, {});
    const bool sustain = std::exchange(sustainHeld_, false);
    auto quietly = [](const auto& send) {
        try {
            send();
        } catch (const std::exception&) {
            // Nothing can be done about a note that cannot be stopped now; the rest still go.
        }
    };
    // sendNotesOff() would stop at the first note that fails, so each note is sent under its own
    // guard here.
    for (const HeldKey& key : held)
        if (key.held && key.sounding)
            for (int i = 0; i < key.count; ++i)
                quietly([&] { SendShort(0x80 + key.channel, key.notes[i], 0); });
    if (sustain)
        quietly([&] { SendShort(0xB0 + sustainChannel_, SustainController, 0); });
}
