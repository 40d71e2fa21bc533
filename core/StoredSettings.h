#pragma once

#include <QHash>
#include <QSettings>
#include <QString>

#include <cstdint>

// The user's stored settings: where they live, the names of the values, how a stored text is
// read and how a value is written. On Windows the organisation and application give the
// registry key "software\zolvane\morvish"; every value is text in its group "setup".
class StoredSettings {
public:
    static constexpr const char* Organisation = "zolvane";
    static constexpr const char* Application = "morvish";
    static constexpr const char* Group = "setup";

    static constexpr const char* KeyOut = "out";
    static constexpr const char* KeyIn = "in";
    // The names of the chosen devices as their boxes list them; a stored name wins over the
    // number, which older settings hold alone.
    static constexpr const char* KeyOutName = "outname";
    static constexpr const char* KeyInName = "inname";
    // The hardware controller's input, by name; empty for none.
    static constexpr const char* KeyControllerName = "controllername";
    // The controller's ties, one a line (ControllerTies::TieMap::Save).
    static constexpr const char* KeyControllerTies = "controllerties";
    // The name of the MIDI system the program ran on last ("alsa", "jack"), taken again at
    // the next start when MORVISH_MIDI_API names none.
    static constexpr const char* KeyMidiSystem = "midisystem";
    static constexpr const char* KeyEa1Ch = "ea1ch";
    static constexpr const char* KeyEa1Ch2 = "ea1ch2";
    static constexpr const char* KeyEr1Ch = "er1ch";
    static constexpr const char* KeyHint = "hint";
    // Whether the output is paced to a DIN cable's speed: "1" or "0".
    static constexpr const char* KeyDinLimit = "dinlimit";
    // The computer keyboard's player: play mode, octave, transpose and velocity.
    static constexpr const char* KeyPlayMode = "playmode";
    static constexpr const char* KeyOctave = "octave";
    static constexpr const char* KeyTranspose = "transpose";
    static constexpr const char* KeyVelocity = "velocity";
    // The window's zoom in percent (100 to 300 in steps of 25).
    static constexpr const char* KeyZoom = "zoom";
    // The amount of the last Mutate: "Slight", "Some" or "Much".
    static constexpr const char* KeyMutateAmount = "mutateamount";
    // The setups opened or saved last, latest first, one path a value: "recentsetup1" to
    // "recentsetup8".
    static constexpr const char* KeyRecentSetupPrefix = "recentsetup";
    static constexpr int RecentSetupCount = 8;

    static constexpr std::int32_t DeviceNotSet = -2;
    static constexpr std::int32_t DefaultEa1Ch = 0;  // MIDI channel 1
    static constexpr std::int32_t DefaultEa1Ch2 = 1; // MIDI channel 2
    static constexpr std::int32_t DefaultEr1Ch = 9;  // MIDI channel 10

    StoredSettings();

    // The stored integer, or `fallback` when the value is missing or no integer: decimal, or
    // hexadecimal after "0x" or "$", blanks around it ignored.
    std::int32_t ReadInt(const char* key, std::int32_t fallback) const;
    bool ReadBool(const char* key, bool fallback) const;
    static std::int32_t ReadText(const QString& text, std::int32_t fallback);
    // The stored text as it is; empty when missing.
    QString ReadString(const char* key) const;

    // A write of the value this instance read or wrote last for the key writes nothing: with
    // two copies of the program on one store, each writes only what it changed, and leaves a
    // value the other changed meanwhile as that one wrote it.
    void WriteInt(const char* key, std::int32_t value);
    void WriteString(const char* key, const QString& value);
    // Stored as "1" or "0".
    void WriteBool(const char* key, bool value);

    // Writes what is pending to the store and reads again what another program wrote
    // meanwhile; the store's status afterwards.
    QSettings::Status Save();
    QString Location() const { return settings_.fileName(); }

private:
    void write(const char* key, const QString& text);

    QSettings settings_;
    // The text of each key as this instance read it at the start or wrote it since.
    QHash<QString, QString> known_;
};
