// Any bytes as the plugin's saved state: reading gives a name of at most one printable line
// and a version above 0, and what is read writes and reads back the same.
#include "plugin/PluginState.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PluginState::State base{PluginState::Version, "base"};
    const PluginState::State state = PluginState::Read(text, base);
    if (state.version <= 0 || state.soundName.size() > 256)
        std::abort();
    for (const char c : state.soundName)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            std::abort();
    const std::string written = PluginState::Write(state);
    if (!(PluginState::Read(written) == state) ||
        PluginState::Write(PluginState::Read(written)) != written)
        std::abort();
    return 0;
}
