// Any bytes as the plugin's saved state: reading gives a version above 0, what is read
// writes and reads back the same, and a sound's name is at most one printable line.
#include "plugin/PluginState.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PluginState::State base{PluginState::Version};
    const PluginState::State state = PluginState::Read(text, base);
    if (state.version <= 0)
        std::abort();
    const std::string written = PluginState::Write(state);
    if (!(PluginState::Read(written) == state) ||
        PluginState::Write(PluginState::Read(written)) != written)
        std::abort();
    const std::string name = PluginState::SoundName(text);
    if (name.size() > PluginState::MaxNameLength || PluginState::SoundName(name) != name)
        std::abort();
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            std::abort();
    return 0;
}
