#pragma once

#include <string>
#include <string_view>

// What the plugin keeps in a saved project beside its parameters: the format's version and
// the name of the sound (the patch it was recalled from, or empty). The values themselves
// are the host's parameters, so a project never holds two sounds that could disagree.
//
// The text is lines of "key=value" after a first line "Morvish pad plugin state N".
namespace PluginState {

inline constexpr const char* Key = "morvish";
inline constexpr int Version = 1;

struct State {
    int version = Version;
    std::string soundName;
    bool operator==(const State&) const = default;
};

std::string Write(const State& state);

// What a text gives: a damaged, later or hand-edited one gives what it can; what it does
// not give keeps `base`'s value. Lines it does not know are passed over.
State Read(std::string_view text, const State& base = {});

} // namespace PluginState
