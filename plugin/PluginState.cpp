#include "plugin/PluginState.h"

#include <charconv>

namespace PluginState {
namespace {

constexpr std::string_view Heading = "Morvish pad plugin state ";
constexpr std::string_view SoundKey = "sound=";
constexpr std::size_t MaxNameLength = 256;

// A name is one line of printable text.
std::string cleanName(std::string_view text) {
    std::string name;
    for (const char c : text.substr(0, MaxNameLength))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            name += c;
    return name;
}

} // namespace

std::string Write(const State& state) {
    std::string text(Heading);
    text += std::to_string(state.version);
    text += '\n';
    text += SoundKey;
    text += cleanName(state.soundName);
    text += '\n';
    return text;
}

State Read(std::string_view text, const State& base) {
    State state = base;
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            first = false;
            if (line.starts_with(Heading)) {
                const auto number = line.substr(Heading.size());
                int version = 0;
                const auto [ptr, ec] =
                    std::from_chars(number.data(), number.data() + number.size(), version);
                if (ec == std::errc() && ptr == number.data() + number.size() && version > 0)
                    state.version = version;
                continue;
            }
        }
        if (line.starts_with(SoundKey))
            state.soundName = cleanName(line.substr(SoundKey.size()));
    }
    return state;
}

} // namespace PluginState
