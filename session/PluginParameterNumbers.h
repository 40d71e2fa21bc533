#pragma once

// The numbers of the plugin's host parameters, which the plugin and its editor window both
// speak: first the sound's fields in the window's order (the parameter model's field numbers),
// then the instrument parts' channels and the plugin's own switches. A host stores them,
// automates them and shows them; saved projects refer to them, so they never change.
namespace PluginParameterNumbers {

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

} // namespace PluginParameterNumbers
