#pragma once

#include <string>
#include <vector>

// The plugin's host parameters. The first 116 are the sound's fields in the window's order
// (the field numbers of the parameter model), then the instrument parts' channels and the
// plugin's own switches. A host stores them, automates them and shows them; their indexes
// never change, since saved projects refer to them.
namespace PluginParameters {

inline constexpr int FieldCount = 116;
inline constexpr int ChannelEa1Part1 = 116;
inline constexpr int ChannelEa1Part2 = 117;
inline constexpr int ChannelEr1 = 118;
// On by default: a project that opens sends its sound to the instruments.
inline constexpr int SendOnOpen = 119;
// A trigger: the whole sound goes out when it is set.
inline constexpr int SendAll = 120;
// Off by default: the messages go out at most as fast as a DIN MIDI cable carries them.
inline constexpr int DinSpeed = 121;
inline constexpr int Count = 122;

enum class Kind { Field, Channel, Switch, Trigger };

struct Description {
    std::string name;   // as a screen reader names the field: "EA-1 Part 1 cutoff"
    std::string symbol; // lowercase letters, digits and '_': "ea_1_part_1_cutoff"
    Kind kind;
    int minimum, maximum, standard; // the host's values; a channel is 1 to 16
    bool automatable;
    std::vector<std::string> valueNames; // one per value, for word fields only
};

// All of them, by index.
const std::vector<Description>& All();

// An LV2-style symbol made from a name: letters lowered, every run of other characters one
// '_', none at either end.
std::string Symbol(const std::string& name);

// A host's value rounded and clamped into minimum..maximum (an infinity to the nearer end);
// `value` must not be NaN. Allocates nothing: the audio thread calls it.
int ClampInto(float value, int minimum, int maximum);

// A host's value clamped into parameter `index`'s range; NaN gives its standard value. Reads
// All(): not for the audio thread.
int Clamp(int index, float value);

} // namespace PluginParameters
