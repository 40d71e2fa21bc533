#pragma once

#include "core/ShiftState.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

class PacedOutput;
class TMidiOutput;
class TMidiInput;

enum TPlayMode {
    pmNote,
    pmMajor,
    pmMinor,
    pmMajor7th,
    pmMinor7th,
    pmMinor7th5,
    pmDiminished,
    pmDominant7th,
    pmMajor9th,
    pmMinor9th,
    pm2nd,
    pm3rd,
    pm4th,
    pm5th,
    pm6th,
    pm7th,
    pm8th,
};

enum TSynth { tsJVXP, tsMC505 };

enum class TransposeDirection { Down, Up };

// The main window's MIDI helper `engine`: device lists, one short message out, a question
// box, velocities and note names, and the computer-keyboard note player.
class TMIDIappUtil {
public:
    static constexpr int KeyCount = 33;
    static constexpr int MaxOctave = 10;
    static constexpr int MaxTranspose = 12; // semitones either way

    TMIDIappUtil();

    // Published settings (construction defaults; the main window applies its own after).
    QString Note() const { return note_; }
    int Channel = 0;
    int Octave = 3;
    int Velocity = 97;
    int VelRnd = 10;
    TPlayMode Playmode = pmNote;
    TMidiOutput* OUTPUT = nullptr;
    TMidiInput* INPUT = nullptr;
    // When set, short messages go out through it (paced, and seen by the monitor) rather
    // than straight to OUTPUT.
    PacedOutput* Paced = nullptr;
    bool Pause = false;
    QString Wavelist;
    TSynth Synth = tsJVXP;

    static QString GetAppFolder();
    void ListOutputDevices(QStringList& list);
    void ListInputDevices(QStringList& list);
    void SendShort(int status, int data1, int data2);
    int RandomVelocity();
    static QString NoteName(int note);

    // The computer-keyboard player. Key codes are Windows virtual-key codes.
    void HandleKeyDown(std::uint16_t key, TShiftState shift);
    void HandleKeyUp(std::uint16_t key, TShiftState shift);
    // Whether the player does something with the key: a note key, Space or an F-key of its own.
    static bool PlaysKey(std::uint16_t key);
    void NotesOn(int offset);
    void NotesOff(int offset);
    int OctaveUp();
    int OctaveDown();
    void StepTranspose(TransposeDirection direction);
    // Stops every held note and the sustain, for when the keys can no longer be released
    // into this window (it lost activation, or it is closing). A safety action: a send that
    // fails is passed over silently and the rest still go out.
    void ReleaseAllHeld();

    int Transpose() const { return transpose_; }
    // Limited to -MaxTranspose..MaxTranspose.
    void SetTranspose(int semitones);
    bool KeyHeld(int offset) const { return held_[offset].held; }
    bool SustainHeld() const { return sustainHeld_; }

private:
    static constexpr int MaxChordNotes = 5;
    // What a key's press sent, so that its release stops exactly those notes whatever the
    // channel, octave, transpose or play mode have become meanwhile.
    struct HeldKey {
        bool held = false;
        bool sounding = false; // notes recorded by a press and not yet stopped
        int channel = 0;
        std::array<int, MaxChordNotes> notes{};
        int count = 0;
    };
    void sendNotesOff(const HeldKey& key);

    QString note_;
    int transpose_ = 0;
    std::array<HeldKey, KeyCount> held_{};
    bool sustainHeld_ = false;
    int sustainChannel_ = 0;
};
