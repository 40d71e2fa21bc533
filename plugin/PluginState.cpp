/*
 * Writes and reads the version line of the plugin's state and filters a sound's name for keeping.
 * Read starts from the caller's base and replaces the version only when the first line is well
 * formed.
 */
#include "plugin/PluginState.h"

#include <charconv>

namespace PluginState {
namespace {

constexpr std::string_view Heading = "Morvish pad plugin state ";

} // namespace

std::string SoundName(std::string_view text) {
    std::string name;
    for (const char c : text) {
        if (name.size() == MaxNameLength)
            break;
        // Without the cast, bytes from 0x80 up are negative where char is signed and would be
        // dropped as controls.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            name += c;
    }
    return name;
}

std::string Write(const State& state) {
    return std::string(Heading) + std::to_string(state.version) + '\n';
}

State Read(std::string_view text, const State& base) {
    State state = base;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (!line.starts_with(Heading))
        return state;
    const auto number = line.substr(Heading.size());
    int version = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), version);
    // The number must fill the rest of the line: "2" is taken, while "2x", "0" or an overflowing
    // number keeps base's version.
    if (ec == std::errc() && ptr == number.data() + number.size() && version > 0)
        state.version = version;
    return state;
}

} // namespace PluginState
