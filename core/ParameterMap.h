#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The fixed facts of both instruments: every group box and every parameter field of the
// main window, in the window's order. The window is built from this table.
namespace ParameterMap {

// A text of the table as the program shows it: the table's texts are all Latin-1.
inline QString Text(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

enum class ValueList : std::uint8_t {
    Num128,    // "0" .. "127"
    Num64,     // "0" .. "63"
    Num101,    // "0" .. "100"
    OffOn,     // "off", "on"
    Osc2Wave,  // "saw", "square", "tri"
    Osc1Wave,  // "saw", "square", "tri", "audioin"
    OscMode,   // "off", "ring", "sync", "deci"
    MotionEa1, // "off", "smooth", "trig/hold"
    MotionEr1, // "off", "smooth", "trighold"
    SinTri,    // "sin", "tri"
    ModType,   // "saw", "square", "tri", "S&&H", "noise", "env"
    DelayType, // "off", "motSeq", "tempoDl"
};

struct Rgb {
    std::uint8_t r, g, b;
};

inline constexpr Rgb Silver{192, 192, 192};
inline constexpr Rgb Lime{0, 255, 0};
inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Aqua{0, 255, 255};
inline constexpr Rgb Yellow{255, 255, 0};
inline constexpr Rgb Orange{255, 170, 0};

struct FieldDef {
    std::string_view name;  // component name, e.g. "DragTweak1"
    std::string_view label; // text of the label beside it
    int lsb;                // NRPN LSB (the field's Tag)
    bool keptByRandom;      // the group Random command leaves it alone (levels, portamento)
    ValueList values;
    int positionDefault;
    int position; // shown at start
    Rgb colour;
    int x, y, width; // within the group box; height is always 13
    int labelX, labelY;

    QString nameText() const { return Text(name); }
    QString labelText() const { return Text(label); }
};

enum class ChannelBox { Ea1Part1, Ea1Part2, Er1 };

struct GroupDef {
    std::string_view name;
    std::string_view caption;
    int tag;
    int x, y, width, height;
    ChannelBox channelBox;
    int msb;
    std::span<const FieldDef> fields; // child order

    QString nameText() const { return Text(name); }
    QString captionText() const { return Text(caption); }
};

inline constexpr int FieldHeight = 13;
inline constexpr int FieldCount = 116;
inline constexpr int MsbEr1 = 2;
inline constexpr int MsbEa1 = 3;

std::span<const GroupDef> groups();

// The value texts of a list, in order.
std::span<const std::string_view> items(ValueList list);

// The text of entry `index` of a list; empty outside the list.
QString itemText(ValueList list, int index);

// The entry a field shows at start: its layout position, kept inside its list.
int layoutValue(const FieldDef& field);

} // namespace ParameterMap
