// A small LV2 host on liblilv for the plugin tests: it instantiates a plugin found on
// LV2_PATH, sets the given control ports, runs one block, prints the MIDI the block sent and
// saves the plugin's state with the port values into a folder (state.ttl and manifest.ttl),
// as a host saves a project.
//
//   lilv_state_host PLUGIN_URI FOLDER [SYMBOL=VALUE ...]
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs one plugin straight through in main, with no audio device and no second thread of its own.
// The features handed over at instantiation all point at locals of main, and the one URI table
// behind them also gives the numbers used to read the plugin's events. Control ports are connected
// to slots of one vector, so the values set before the run are what the plugin reads and what is
// collected for the state afterwards. The state is taken from the live instance, so it has to be
// built before the instance is freed.
constexpr std::uint32_t BlockFrames = 256;
constexpr std::uint32_t SequenceBytes = 65536;
constexpr double SampleRate = 48000;

// URI numbers are positions in the list plus one, because LV2 keeps 0 for "no URID". On an empty
// table the first URI mapped gets 1 and the second 2, and mapping the first again returns 1.
// Entries are never removed or reordered, so a number holds for the whole run.
struct Uris {
    std::vector<std::string> names;
    LV2_URID map(const char* uri) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == uri)
                return LV2_URID(i + 1);
        names.emplace_back(uri);
        return LV2_URID(names.size());
    }
    const char* unmap(LV2_URID urid) const {
        // 0 and numbers not handed out yet give null; the lower bound also keeps urid - 1 from
        // wrapping round.
        return urid >= 1 && urid <= names.size() ? names[urid - 1].c_str() : nullptr;
    }
};

LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<Uris*>(handle)->map(uri);
}
const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    return static_cast<Uris*>(handle)->unmap(urid);
}
// The plugin's worker is not needed for a block and a save.
LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle, uint32_t, const void*) {
    return LV2_WORKER_ERR_UNKNOWN;
}

struct Ports {
    std::map<std::string, float> values; // by symbol
    LV2_URID floatType;
};

// Called back by lilv for port values while the state is built. The result points into the map
// held by main, so that map must outlive the call. A symbol not in the map is answered with null
// and zero size and type.
const void* portValue(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
    auto* ports = static_cast<Ports*>(data);
    const auto it = ports->values.find(symbol);
    if (it == ports->values.end()) {
        *size = 0;
        *type = 0;
        return nullptr;
    }
    *size = sizeof(float);
    *type = ports->floatType;
    return &it->second;
}

// Atoms need 64-bit alignment. The events start right behind the sequence header, which puts them
// in room.
struct alignas(8) SequenceBuffer {
    LV2_Atom_Sequence sequence;
    std::uint8_t room[SequenceBytes];
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PLUGIN_URI FOLDER [SYMBOL=VALUE ...]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[2];

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    if (!plugin) {
        std::fprintf(stderr, "plugin %s not found on LV2_PATH\n", argv[1]);
        return 1;
    }

    Uris uris;
    LV2_URID_Map map{&uris, mapUri};
    LV2_URID_Unmap unmap{&uris, unmapUri};
    LV2_Worker_Schedule schedule{nullptr, scheduleWork};
    const auto atomInt = uris.map(LV2_ATOM__Int);
    const auto atomFloat = uris.map(LV2_ATOM__Float);
    const auto midiEvent = uris.map(LV2_MIDI__MidiEvent);
    const std::int32_t blockLength = BlockFrames;
    const float sampleRate = float(SampleRate);
    // The three block lengths are all 256, which tells the plugin that the block size is fixed.
    // Each entry holds only a pointer to its value, and the all-zero entry ends the list.
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, uris.map(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t),
         atomInt, &blockLength},
        {LV2_OPTIONS_INSTANCE, 0, uris.map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t),
         atomInt, &blockLength},
        {LV2_OPTIONS_INSTANCE, 0, uris.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t),
         atomInt, &blockLength},
        {LV2_OPTIONS_INSTANCE, 0, uris.map(LV2_PARAMETERS__sampleRate), sizeof(float), atomFloat,
         &sampleRate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
    LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &scheduleFeature, &optionsFeature,
                                     nullptr};

    LilvInstance* instance = lilv_plugin_instantiate(plugin, SampleRate, features);
    if (!instance) {
        std::fprintf(stderr, "cannot instantiate %s\n", argv[1]);
        return 1;
    }

    // Every control port at its default, then the values asked for.
    Ports ports{{}, atomFloat};
    const std::uint32_t portCount = lilv_plugin_get_num_ports(plugin);
    // Sized once and not resized later: the plugin keeps the addresses of these elements, and a
    // reallocation would leave it with dangling pointers.
    std::vector<float> controls(portCount, 0.0f);
    std::vector<float> minimums(portCount), maximums(portCount), defaults(portCount);
    lilv_plugin_get_port_ranges_float(plugin, minimums.data(), maximums.data(), defaults.data());
    LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    auto* in = new SequenceBuffer{};
    auto* out = new SequenceBuffer{};
    std::map<std::string, std::uint32_t> controlIndex;
    for (std::uint32_t i = 0; i < portCount; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        if (lilv_port_is_a(plugin, port, controlClass)) {
            controls[i] = defaults[i];
            controlIndex[symbol] = i;
            lilv_instance_connect_port(instance, i, &controls[i]);
        } else if (lilv_port_is_a(plugin, port, atomClass)) {
            const bool input = lilv_port_is_a(plugin, port, inputClass);
            // All atom inputs share one buffer and all atom outputs the other.
            lilv_instance_connect_port(instance, i, input ? &in->sequence : &out->sequence);
        } else {
            lilv_instance_connect_port(instance, i, nullptr);
        }
    }
    for (int a = 3; a < argc; ++a) {
        const std::string setting = argv[a];
        const auto equals = setting.find('=');
        // For "gain=0.5" the lookup is for "gain" and the value is read from behind the sign.
        // Without a sign substr takes the whole text, and the check below rejects it before equals
        // is used as an offset.
        const auto it = controlIndex.find(setting.substr(0, equals));
        if (equals == std::string::npos || it == controlIndex.end()) {
            std::fprintf(stderr, "no control port for '%s'\n", argv[a]);
            return 1;
        }
        controls[it->second] = std::strtof(setting.c_str() + equals + 1, nullptr);
    }

    // One block with no MIDI in.
    in->sequence.atom.size = sizeof(LV2_Atom_Sequence_Body);
    in->sequence.atom.type = uris.map(LV2_ATOM__Sequence);
    // Before the run an output atom port states its capacity, as a Chunk; the plugin then replaces
    // size and type with those of the sequence it wrote.
    out->sequence.atom.size = SequenceBytes;
    out->sequence.atom.type = uris.map(LV2_ATOM__Chunk);
    lilv_instance_activate(instance);
    lilv_instance_run(instance, BlockFrames);
    int sent = 0;
    LV2_ATOM_SEQUENCE_FOREACH(&out->sequence, event) {
        if (event->body.type != midiEvent)
            continue;
        // The message bytes follow directly behind the event header.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(event + 1);
        std::printf("sent:");
        for (std::uint32_t b = 0; b < event->body.size; ++b)
            std::printf(" %02x", bytes[b]);
        std::printf("\n");
        ++sent;
    }
    std::printf("messages sent: %d\n", sent);

    // Read after the run, so control outputs carry what the plugin wrote there. This must come
    // before the state is made, since portValue answers from this map.
    for (const auto& [symbol, index] : controlIndex)
        ports.values[symbol] = controls[index];
    LilvState* state = lilv_state_new_from_instance(
        plugin, instance, &map, nullptr, nullptr, nullptr, folder.c_str(), portValue, &ports,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    // A state that could not be made counts as a failed save, so both cases reach the one check
    // after the cleanup.
    const int saved =
        state ? lilv_state_save(world, &map, &unmap, state, nullptr, folder.c_str(), "state.ttl")
              : -1;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    if (state)
        lilv_state_free(state);
    delete in;
    delete out;
    lilv_node_free(controlClass);
    lilv_node_free(inputClass);
    lilv_node_free(atomClass);
    lilv_node_free(uri);
    // The world goes last, because the plugin and the nodes belong to it.
    lilv_world_free(world);
    if (saved != 0) {
        std::fprintf(stderr, "cannot save the state into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
