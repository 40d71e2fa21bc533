#pragma once

#include "session/EditorLink.h"

#include <cstddef>
#include <string>
#include <string_view>

// What the plugin keeps in a saved project beside its parameters, under two keys: "morvish",
// the format's version ("Morvish pad plugin state N" on its first line, then lines of
// "key=value" a later version may add), and "sound", the sound's name (the patch it was
// recalled from in the editor, or empty). The values themselves are the host's parameters, so
// a project never holds two sounds that could disagree.
//
// The two keys are apart because a host sets the first only when a project or preset opens,
// and the editor sets the second whenever the user recalls a patch: a name is no project
// opening.
namespace PluginState {

inline constexpr const char* Key = "morvish";
inline constexpr const char* SoundKey = EditorLink::SoundStateKey;
inline constexpr int Version = 1;
inline constexpr std::size_t MaxNameLength = 256;

struct State {
    int version = Version;
    bool operator==(const State&) const = default;
};

std::string Write(const State& state);

// What a text gives: a damaged, later or hand-edited one gives what it can; what it does
// not give keeps `base`'s value. Lines it does not know are passed over.
State Read(std::string_view text, const State& base = {});

// A sound's name as the state keeps it: its printable characters, line breaks and controls
// left out, at most MaxNameLength bytes.
std::string SoundName(std::string_view text);

} // namespace PluginState
