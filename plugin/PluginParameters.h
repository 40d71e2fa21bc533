#pragma once

#include "session/PluginParameterNumbers.h"

#include <string>
#include <vector>

// The plugin's host parameters, by the numbers of session/PluginParameterNumbers.h.
namespace PluginParameters {

using PluginParameterNumbers::ChannelEa1Part1;
using PluginParameterNumbers::ChannelEa1Part2;
using PluginParameterNumbers::ChannelEr1;
using PluginParameterNumbers::Count;
using PluginParameterNumbers::DinSpeed;
using PluginParameterNumbers::FieldCount;
using PluginParameterNumbers::SendAll;
using PluginParameterNumbers::SendOnOpen;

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
