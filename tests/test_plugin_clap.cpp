// The CLAP plugin as a host runs it: the built module loaded from its file, its entry, factory
// and plugin driven through the CLAP interface only, with the blocks' event lists in and out.
// What it sends is compared with what the program itself sends for the same values.
#include "core/ParameterMap.h"
#include "plugin/PluginParameters.h"
#include "session/Channels.h"
#include "session/Transmitter.h"

#include "clap/entry.h"
#include "clap/events.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"
#include "clap/process.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

constexpr double SampleRate = 48000;
// The upper block size promised to the plugin in `Activate`, so no `Process` call may ask for more
// frames. An event's time must also stay below it: 1023 is the last frame a full block has.
constexpr std::uint32_t MaxFrames = 1024;
// Used twice: the factory's descriptor must carry this id, and `create_plugin` is asked for it by
// the same text.
constexpr const char* PluginId = "com.zolvane.morvish.pad";

// One short MIDI message and the frame it is at.
struct Midi {
    // Counted from the start of the block the message is in, not from the start of processing. It
    // takes part in `==`, so comparing two lists checks timing as well as bytes.
    std::uint32_t time;
    std::array<std::uint8_t, 3> bytes;
    bool operator==(const Midi&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when an expectation fails, so it has to stay
// in the namespace `Midi` is in. A note at frame 3 with bytes 0x99, 36, 127 prints as "@3 99 24
// 7f".
void PrintTo(const Midi& m, std::ostream* os) {
    static const char digits[] = "0123456789abcdef";
    *os << '@' << m.time;
    for (const auto b : m.bytes)
        *os << ' ' << digits[b >> 4] << digits[b & 15];
}

// The position in `All()` serves as both index and parameter id throughout these tests. An unknown
// name records a failure without stopping the test and returns the table's size, one past the last
// valid index.
int IndexNamed(const std::string& name) {
    const auto& all = PluginParameters::All();
    const auto it =
        std::find_if(all.begin(), all.end(),
                     [&](const PluginParameters::Description& d) { return d.name == name; });
    EXPECT_NE(it, all.end()) << name;
    return static_cast<int>(it - all.begin());
}

// What the program sends for the host's values `values` (by parameter index; the channels as
// the host has them, 1 to 16): the fields `fields` one after the other, or the whole sound.
std::vector<Midi> ProgramSends(const std::map<int, int>& values, const std::vector<int>& fields,
                               bool wholeSound = false) {
    ParameterModel model;
    Channels channels;
    std::vector<Midi> sent;
    // The time is left at 0 for every message, so a caller comparing this with a block's output
    // also demands that the sequences stand at the block's first frame.
    Transmitter sender(model, channels, [&](int status, int data1, int data2) {
        sent.push_back({0, {std::uint8_t(status), std::uint8_t(data1), std::uint8_t(data2)}});
    });
    const auto& all = PluginParameters::All();
    // Both sides must start from the same sound. The model takes the plugin table's defaults
    // first, so a field absent from `values` holds here what an untouched plugin holds.
    for (int i = 0; i < PluginParameters::FieldCount; ++i)
        model.set(i, all[std::size_t(i)].standard, ChangeOrigin::Instrument);
    // Turns the host's 1 to 16 into the 0 to 15 that `Channels` takes, falling back to the
    // parameter's default. With nothing given for the ER-1 its default 10 becomes 9; a host's 11
    // becomes 10.
    auto channel = [&](int index) {
        const auto it = values.find(index);
        return (it != values.end() ? it->second : all[std::size_t(index)].standard) - 1;
    };
    channels.set(Channels::Part::Ea1Part1, channel(PluginParameters::ChannelEa1Part1));
    channels.set(Channels::Part::Ea1Part2, channel(PluginParameters::ChannelEa1Part2));
    channels.set(Channels::Part::Er1, channel(PluginParameters::ChannelEr1));
    // `values` may also hold channels and switches, whose indexes start at `FieldCount`. The
    // channels were applied above and the model has no field for the rest, so they are skipped
    // here.
    for (const auto& [index, value] : values)
        if (index < PluginParameters::FieldCount)
            model.set(index, value, ChangeOrigin::Instrument);
    // Whatever the setup above may have put out is dropped, so the result holds just what the
    // explicit sends below produce.
    sent.clear();
    if (wholeSound)
        sender.SendAll();
    // The order is the caller's, not the map's, which would sort by index. A test can therefore
    // state in which order it expects the sequences.
    for (const int field : fields)
        sender.Send(field);
    return sent;
}

// The built module, loaded and its entry initialised once for the whole program, as a host
// does.
// MORVISH_CLAP_PLUGIN in the environment names another module file (an installed one).
class ClapModule : public testing::Environment {
public:
    // Null until `SetUp` has got through all its checks, and null again after `TearDown`.
    // `Instance` tests for this and reports a failure instead of calling through it.
    static const clap_plugin_entry_t* Entry() { return entry_; }

    // A failing ASSERT leaves this function at once. `entry_` is assigned last, after `init` has
    // succeeded, so `TearDown` calls `deinit` only for an entry that was really initialised.
    void SetUp() override {
        const char* named = std::getenv("MORVISH_CLAP_PLUGIN");
        // A variable that is set but empty counts as unset. The fallback is the macro of the same
        // name, a path fixed when the test is built.
        const std::string path = named && *named ? named : MORVISH_CLAP_PLUGIN;
        std::printf("CLAP plugin: %s\n", path.c_str());
#ifdef _WIN32
        library_ = LoadLibraryA(path.c_str());
        ASSERT_NE(library_, nullptr) << path << ": error " << GetLastError();
        const auto symbol = reinterpret_cast<void*>(GetProcAddress(library_, "clap_entry"));
#else
        // RTLD_NOW resolves the module's undefined functions here, so a missing one fails this
        // load with a message and not some later test at its first call. RTLD_LOCAL keeps the
        // module's symbols from being used to resolve those of libraries loaded later.
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        void* symbol = dlsym(library_, "clap_entry");
#endif
        ASSERT_NE(symbol, nullptr) << "no clap_entry";
        // `clap_entry` is an exported struct, not a function, so the symbol's address is used
        // directly as a pointer to it.
        auto* entry = static_cast<const clap_plugin_entry_t*>(symbol);
        ASSERT_TRUE(clap_version_is_compatible(entry->clap_version));
        ASSERT_TRUE(entry->init(path.c_str()));
        entry_ = entry;
    }

    // `deinit` has to run before the library is released, because its code lives in that library.
    // The pointer is cleared in between so that nothing can reach unloaded memory through
    // `Entry()`.
    void TearDown() override {
        if (entry_)
            entry_->deinit();
        entry_ = nullptr;
#ifdef _WIN32
        if (library_)
            FreeLibrary(library_);
#else
        if (library_)
            dlclose(library_);
#endif
    }

private:
    static inline const clap_plugin_entry_t* entry_ = nullptr;
#ifdef _WIN32
    HMODULE library_ = nullptr;
#else
    void* library_ = nullptr;
#endif
};

// Registered while statics are initialised, which is before the tests run. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const module =
    testing::AddGlobalTestEnvironment(new ClapModule);

// The events of one block in: parameter values, MIDI messages and CLAP notes.
class Events {
public:
    // The value stays a double, so a test can send one between two steps, such as 36.6. The four
    // -1 fields are CLAP's wildcards: the value is for the parameter as a whole and not for one
    // note, port, channel or key. Returning `*this` lets a table row build its whole list in one
    // expression.
    Events& Value(std::uint32_t time, int index, double value) {
        clap_event_param_value_t e{};
        e.header = header(time, sizeof e, CLAP_EVENT_PARAM_VALUE);
        e.param_id = clap_id(index);
        e.note_id = e.port_index = e.channel = e.key = -1;
        e.value = value;
        events_.emplace_back(e);
        return *this;
    }
    Events& Value(std::uint32_t time, const std::string& name, double value) {
        return Value(time, IndexNamed(name), value);
    }
    Events& Message(std::uint32_t time, std::array<std::uint8_t, 3> bytes) {
        clap_event_midi_t e{};
        e.header = header(time, sizeof e, CLAP_EVENT_MIDI);
        e.port_index = 0;
        std::copy(bytes.begin(), bytes.end(), e.data);
        events_.emplace_back(e);
        return *this;
    }
    // Each message keeps its own time, so a sequence from `ProgramSends` goes in at frame 0 unless
    // the caller moves it first.
    Events& Messages(const std::vector<Midi>& messages) {
        for (const auto& m : messages)
            Message(m.time, m.bytes);
        return *this;
    }
    // `channel` counts from 0 and `velocity` runs from 0 to 1, as CLAP has them: channel 9 is the
    // one a MIDI note-on shows as 0x99.
    Events& Note(std::uint32_t time, bool on, int channel, int key, double velocity) {
        clap_event_note_t e{};
        e.header = header(time, sizeof e, on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF);
        e.note_id = -1;
        e.port_index = 0;
        e.channel = std::int16_t(channel);
        e.key = std::int16_t(key);
        e.velocity = velocity;
        events_.emplace_back(e);
        return *this;
    }

    // The list a host hands the plugin, in time order.
    const clap_input_events_t* List() {
        // CLAP wants a block's events sorted by time, whatever order a test added them in. The
        // sort is stable, so events at the same frame keep the order they were added in, which
        // matters when one of them sets up another.
        std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
            return headerOf(a)->time < headerOf(b)->time;
        });
        // The list points back at this object, so it holds only while the object stays where it
        // is. Setting it on every call keeps a copied or moved `Events` from handing out its
        // source's address. Adding an event after this may reallocate the vector and leave earlier
        // header pointers dangling.
        list_.ctx = this;
        list_.size = [](const clap_input_events_t* list) {
            return std::uint32_t(static_cast<const Events*>(list->ctx)->events_.size());
        };
        list_.get = [](const clap_input_events_t* list, std::uint32_t index) {
            return headerOf(static_cast<const Events*>(list->ctx)->events_[index]);
        };
        return &list_;
    }

private:
    using Event = std::variant<clap_event_param_value_t, clap_event_midi_t, clap_event_note_t>;
    // `size` is that of the whole event struct and not of the header, since a CLAP header
    // describes the complete event that follows from it.
    static clap_event_header_t header(std::uint32_t time, std::size_t size, std::uint16_t type) {
        return {std::uint32_t(size), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    }
    // The header is the first member in each of the three event types, so its address is also the
    // event's. The receiver casts back to the full type after reading `type`.
    static const clap_event_header_t* headerOf(const Event& e) {
        return std::visit([](const auto& event) { return &event.header; }, e);
    }
    std::vector<Event> events_;
    clap_input_events_t list_{};
};

// What the plugin put out in a block.
struct Block {
    // Kept in the order the plugin pushed them and not sorted, so a comparison also catches output
    // in the wrong order.
    std::vector<Midi> midi;
    int others = 0; // events of any other kind
};

// One plugin instance and the host around it: the host answers the extensions the plugin asks
// for (the parameters'), and runs the plugin as a host's main and audio threads would.
class Instance {
public:
    // The host struct is filled in before the plugin is created, since the plugin receives its
    // address and may call it from then on. ASSERT macros cannot be used in a constructor, so a
    // failure is recorded with ADD_FAILURE and the object is left not `Ready()`.
    Instance() {
        host_.clap_version = CLAP_VERSION;
        host_.host_data = this;
        host_.name = "Morvish test host";
        host_.vendor = "Zolvane";
        host_.url = "";
        host_.version = "1";
        host_.get_extension = [](const clap_host_t* host, const char* id) -> const void* {
            if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
                return &self(host)->hostParams_;
            return nullptr;
        };
        // The plugin's requests are accepted and ignored. The tests decide themselves when to
        // flush, process or restart, which keeps the order of calls fixed.
        host_.request_restart = [](const clap_host_t*) {};
        host_.request_process = [](const clap_host_t*) {};
        host_.request_callback = [](const clap_host_t*) {};
        // Counted whatever the flags say, so a test can tell that the plugin announced new values
        // but not which kind of change it named.
        hostParams_.rescan = [](const clap_host_t* host, clap_param_rescan_flags) {
            ++self(host)->rescans_;
        };
        hostParams_.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
        hostParams_.request_flush = [](const clap_host_t*) {};

        const auto* entry = ClapModule::Entry();
        if (!entry) {
            ADD_FAILURE() << "the plugin module is not loaded";
            return;
        }
        const auto* factory =
            static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        if (!factory || factory->get_plugin_count(factory) != 1) {
            ADD_FAILURE() << "no factory with one plugin";
            return;
        }
        const auto* descriptor = factory->get_plugin_descriptor(factory, 0);
        EXPECT_STREQ(descriptor->id, PluginId);
        plugin_ = factory->create_plugin(factory, &host_, PluginId);
        // A plugin whose `init` fails must still be destroyed. The pointer is then cleared, or the
        // destructor would destroy it a second time.
        if (!plugin_ || !plugin_->init(plugin_)) {
            ADD_FAILURE() << "the plugin did not start";
            if (plugin_)
                plugin_->destroy(plugin_);
            plugin_ = nullptr;
            return;
        }
        // CLAP allows a plugin's extensions to be asked for only once `init` has succeeded, hence
        // the place of these two calls.
        params_ = static_cast<const clap_plugin_params_t*>(
            plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
        state_ = static_cast<const clap_plugin_state_t*>(
            plugin_->get_extension(plugin_, CLAP_EXT_STATE));
        EXPECT_NE(params_, nullptr);
        EXPECT_NE(state_, nullptr);
    }

    // A plugin may not be destroyed while active, so it is stopped first. This body runs before
    // the members go, so `host_` is still there for any call the plugin makes on its way out.
    ~Instance() {
        if (!plugin_)
            return;
        Deactivate();
        plugin_->destroy(plugin_);
    }

    // `host_data` holds this object's address and the plugin holds that of `host_`. A copy would
    // leave both pointing at the original, and two destructors would destroy one plugin.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool Ready() const { return plugin_ && params_ && state_; }

    // The ASSERTs here leave this function and not the test that called it, which goes on with the
    // failure recorded.
    void Activate() {
        ASSERT_TRUE(plugin_->activate(plugin_, SampleRate, 1, MaxFrames));
        ASSERT_TRUE(plugin_->start_processing(plugin_));
        active_ = true;
    }
    // Undoes `Activate` in reverse order. It does nothing when the plugin is not active, so the
    // destructor can call it whether or not the test already has.
    void Deactivate() {
        if (!active_)
            return;
        plugin_->stop_processing(plugin_);
        plugin_->deactivate(plugin_);
        active_ = false;
    }

    // `events` is taken by value because `List()` sorts it in place and its address must hold for
    // the whole call. The process struct is zeroed, so the plugin gets no audio buffers and no
    // transport, just a frame count and the two event lists.
    Block Process(std::uint32_t frames, Events events = {}) {
        Block block;
        clap_output_events_t out{};
        out.ctx = &block;
        // CLAP takes a plain function pointer here, so the lambda can capture nothing and finds
        // its block through `ctx`. The event belongs to the plugin and may be gone after the call,
        // so its bytes are copied out.
        out.try_push = [](const clap_output_events_t* list, const clap_event_header_t* e) {
            auto* b = static_cast<Block*>(list->ctx);
            if (e->space_id == CLAP_CORE_EVENT_SPACE_ID && e->type == CLAP_EVENT_MIDI) {
                const auto* m = reinterpret_cast<const clap_event_midi_t*>(e);
                b->midi.push_back({e->time, {m->data[0], m->data[1], m->data[2]}});
            } else {
                ++b->others;
            }
            return true;
        };
        clap_process_t process{};
        process.steady_time = steadyTime_;
        process.frames_count = frames;
        process.in_events = events.List();
        process.out_events = &out;
        // Any other status fails the test, including the ones that let a host put the plugin to
        // sleep.
        EXPECT_EQ(plugin_->process(plugin_, &process), CLAP_PROCESS_CONTINUE);
        // Runs on from block to block, as CLAP asks of a steady time, and is not reset by
        // `Deactivate`.
        steadyTime_ += frames;
        return block;
    }

    // As a host sets values while the plugin does not process: through the parameters' flush.
    void Flush(Events events) {
        clap_output_events_t out{};
        // Answers that the event was taken and drops it, so anything the plugin puts out during a
        // flush goes unseen by the tests.
        out.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };
        params_->flush(plugin_, events.List(), &out);
    }

    double Value(int index) const {
        // Below the minimum of every parameter the tests list (0 or 1), so a value the plugin
        // never wrote cannot pass for a real one.
        double value = -1;
        EXPECT_TRUE(params_->get_value(plugin_, clap_id(index), &value));
        return value;
    }
    // `get_info` goes by index while `get_value` goes by id. Using one number for both works
    // because the ids equal the indexes, which the first test checks.
    clap_param_info_t Info(int index) const {
        clap_param_info_t info{};
        EXPECT_TRUE(params_->get_info(plugin_, std::uint32_t(index), &info));
        return info;
    }
    std::uint32_t ParameterCount() const { return params_->count(plugin_); }
    std::string Text(int index, double value) const {
        char text[CLAP_NAME_SIZE] = {};
        EXPECT_TRUE(params_->value_to_text(plugin_, clap_id(index), value, text, sizeof text));
        return text;
    }

    // Each write is taken whole and its full size returned, so the plugin never meets a partial
    // write here.
    std::string Save() const {
        std::string bytes;
        clap_ostream_t stream{&bytes,
                              [](const clap_ostream_t* s, const void* data, std::uint64_t size) {
                                  static_cast<std::string*>(s->ctx)->append(
                                      static_cast<const char*>(data), std::size_t(size));
                                  return std::int64_t(size);
                              }};
        EXPECT_TRUE(state_->save(plugin_, &stream));
        return bytes;
    }
    // The pair is a read cursor: the bytes and how far they have been read. A read hands over at
    // most what is left, and 0 at the end, which is CLAP's end of stream. With 10 bytes saved and
    // reads of 8, the plugin gets 8, then 2, then 0.
    bool Load(const std::string& bytes) {
        std::pair<const std::string*, std::size_t> source{&bytes, 0};
        clap_istream_t stream{
            &source, [](const clap_istream_t* s, void* data, std::uint64_t size) {
                // Bound by reference, so `at += n` below moves the cursor in `source` itself and
                // the next read goes on from there.
                auto& [text, at] =
                    *static_cast<std::pair<const std::string*, std::size_t>*>(s->ctx);
                const std::size_t n = std::min(std::size_t(size), text->size() - at);
                std::memcpy(data, text->data() + at, n);
                at += n;
                return std::int64_t(n);
            }};
        return state_->load(plugin_, &stream);
    }
    int Rescans() const { return rescans_; }

private:
    static Instance* self(const clap_host_t* host) {
        return static_cast<Instance*>(host->host_data);
    }

    clap_host_t host_{};
    clap_host_params_t hostParams_{};
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    bool active_ = false;
    std::int64_t steadyTime_ = 0;
    int rescans_ = 0;
};

// A started instance that has run its first block.
#define START_INSTANCE(name)                                                                       \
    Instance name;                                                                                 \
    ASSERT_TRUE(name.Ready());                                                                     \
    name.Activate();                                                                               \
    ASSERT_TRUE(name.Process(MaxFrames).midi.empty())

TEST(ClapPlugin, ListsTheParametersWithTheirNamesRangesAndFlags) {
    Instance plugin;
    ASSERT_TRUE(plugin.Ready());
    ASSERT_EQ(plugin.ParameterCount(), std::uint32_t(PluginParameters::Count));

    // The sound's fields in the window's order, each named by its group and label.
    int index = 0;
    // `index` is not reset between groups, nor before the plugin's own parameters further down.
    // The walk therefore checks the order of the whole list, and a field added to the map without
    // the plugin shifts every later name.
    for (const auto& group : ParameterMap::groups()) {
        for (const auto& field : group.fields) {
            const auto items = ParameterMap::items(field.values);
            const auto info = plugin.Info(index);
            const std::string name = std::string(group.caption) + ' ' + std::string(field.label);
            SCOPED_TRACE(name);
            EXPECT_EQ(info.id, clap_id(index));
            EXPECT_EQ(info.name, name);
            EXPECT_EQ(info.min_value, 0);
            // A field's value is a position in its list of items, so a list of two has the range 0
            // to 1.
            EXPECT_EQ(info.max_value, double(items.size() - 1));
            EXPECT_EQ(info.default_value, ParameterMap::layoutValue(field));
            EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED);
            EXPECT_EQ(plugin.Value(index), ParameterMap::layoutValue(field));
            // A word list shows its words, a list of numbers its numbers.
            for (std::size_t i = 0; i < items.size();
                 i += std::max<std::size_t>(1, items.size() / 4))
                EXPECT_EQ(plugin.Text(index, double(i)), items[i]);
            ++index;
        }
    }
    // Has to hold before the next table is used, since its first row is checked at this index.
    // ASSERT stops a wrong count from producing a failure for each row after it.
    ASSERT_EQ(index, PluginParameters::FieldCount);

    struct Own {
        const char* name;
        double minimum, maximum, standard;
        bool automatable;
    };
    // The rows must stay in parameter order, because `index` simply goes on from the last field.
    // The switches and the send-all trigger are the ones a host must not automate.
    const Own own[] = {
        {"EA-1 Part 1 channel", 1, 16, 1, true},
        {"EA-1 Part 2 channel", 1, 16, 2, true},
        {"ER-1 channel", 1, 16, 10, true},
        {"Send the sound when the project opens", 0, 1, 1, false},
        {"Send all", 0, 1, 0, false},
        {"Limit to DIN MIDI speed", 0, 1, 0, false},
    };
    for (const auto& row : own) {
        SCOPED_TRACE(row.name);
        const auto info = plugin.Info(index);
        EXPECT_EQ(info.id, clap_id(index));
        // `info.name` is a char array, so the expected name is made a std::string to compare the
        // text and not two addresses.
        EXPECT_EQ(info.name, std::string(row.name));
        EXPECT_EQ(info.min_value, row.minimum);
        EXPECT_EQ(info.max_value, row.maximum);
        EXPECT_EQ(info.default_value, row.standard);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, row.automatable);
        EXPECT_NE(info.flags & CLAP_PARAM_IS_STEPPED, 0u);
        EXPECT_EQ(plugin.Value(index), row.standard);
        ++index;
    }
}

TEST(ClapPlugin, SendsNothingInTheFirstBlocksAfterItStarts) {
    struct Row {
        const char* what;
        Events before; // set through the parameters' flush before the plugin starts
        double cutoff; // the value EA-1 Part 1 cutoff holds then
    };
    std::vector<Row> rows = {
        {"the defaults", {}, 100},
        {"values the host had",
         Events()
             .Value(0, "EA-1 Part 1 cutoff", 50)
             .Value(0, "ER-1 channel", 12)
             .Value(0, "ER-1 EFX delay time", 3),
         50},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        Instance plugin;
        ASSERT_TRUE(plugin.Ready());
        plugin.Flush(row.before);
        // The second round restarts the same instance, since being stopped and started again must
        // not bring the sound out either.
        for (int round = 0; round < 2; ++round) {
            plugin.Activate();
            // A single frame comes first and full blocks last, so output held back for a few
            // blocks would show too: 2113 frames in all, about 44 ms at 48000 Hz.
            for (const std::uint32_t frames : {1u, 64u, MaxFrames, MaxFrames}) {
                const Block block = plugin.Process(frames);
                EXPECT_TRUE(block.midi.empty()) << "round " << round << ", " << frames << " frames";
                EXPECT_EQ(block.others, 0);
            }
            plugin.Deactivate();
        }
        // Shows that the flushed values did arrive. Without this, a plugin that ignored the flush
        // would pass as a silent one.
        EXPECT_EQ(plugin.Value(IndexNamed("EA-1 Part 1 cutoff")), row.cutoff);
    }
}

TEST(ClapPlugin, ParameterValuesGoOutAsTheProgramsSequencesAtTheBlocksStart) {
    struct Row {
        const char* what;
        Events in;
        std::map<int, int> values; // the host's values after the block
        std::vector<int> fields;   // the fields whose sequences go out, in this order
    };
    const int cutoff = IndexNamed("EA-1 Part 1 cutoff");
    const int distortion2 = IndexNamed("EA-1 Part 2 distortion");
    const int efxDelay = IndexNamed("ER-1 EFX delay time");
    const int wave = IndexNamed("ER-1 Synth 1 wave");
    // The default cutoff is 100, so setting 100 changes nothing and must send nothing. 36.6 rounds
    // to the step 37. With the ER-1 moved to channel 11 at frame 0, the delay time set at frame
    // 300 must already go out on the new channel.
    std::vector<Row> rows = {
        {"a field", Events().Value(0, cutoff, 101), {{cutoff, 101}}, {cutoff}},
        {"a switch late in the block",
         Events().Value(700, distortion2, 1),
         {{distortion2, 1}},
         {distortion2}},
        {"a host's value between two steps",
         Events().Value(5, cutoff, 36.6),
         {{cutoff, 37}},
         {cutoff}},
        {"on a channel set in the same block",
         Events().Value(0, PluginParameters::ChannelEr1, 11).Value(300, efxDelay, 5),
         {{PluginParameters::ChannelEr1, 11}, {efxDelay, 5}},
         {efxDelay}},
        {"two fields",
         Events().Value(10, cutoff, 0).Value(1000, wave, 1),
         {{cutoff, 0}, {wave, 1}},
         {cutoff, wave}},
        {"the value the field holds", Events().Value(0, cutoff, 100), {}, {}},
        {"a channel alone",
         Events().Value(0, PluginParameters::ChannelEa1Part1, 4),
         {{PluginParameters::ChannelEa1Part1, 4}},
         {}},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh instance for each row: a value left from the row before would decide whether the
        // next one counts as a change.
        START_INSTANCE(plugin);
        const Block block = plugin.Process(MaxFrames, std::move(row.in));
        // `ProgramSends` stamps every message with time 0, so the switch set at frame 700 is
        // expected at frame 0 and not where the host put it.
        EXPECT_EQ(block.midi, ProgramSends(row.values, row.fields));
        EXPECT_EQ(block.others, 0);
        for (const auto& [index, value] : row.values)
            EXPECT_EQ(plugin.Value(index), value);
        EXPECT_TRUE(plugin.Process(MaxFrames).midi.empty()) << "sent again";
    }
}

TEST(ClapPlugin, AStateLoadedIntoANewInstanceBringsItsValuesBack) {
    struct Row {
        bool sendOnOpen;
        bool whileRunning; // loaded into a started instance, not before it starts
    };
    // Every combination of the two flags, since a state can reach a plugin before it starts or in
    // the middle of processing, and the switch has to be honoured both ways.
    const Row rows[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    // Spread over both devices and their channels. `DinSpeed` is 0 because the test below wants
    // the whole sound within a single block. `SendOnOpen` is left out and added from the row.
    const std::map<int, int> edits = {
        {IndexNamed("EA-1 Part 1 cutoff"), 12},    {IndexNamed("EA-1 Part 1 osc 1"), 1},
        {IndexNamed("EA-1 Part 2 distortion"), 1}, {IndexNamed("ER-1 Synth 1 pitch"), 99},
        {IndexNamed("ER-1 EFX delay time"), 127},  {PluginParameters::ChannelEa1Part2, 3},
        {PluginParameters::ChannelEr1, 11},        {PluginParameters::DinSpeed, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.sendOnOpen ? "sent" : "not sent") +
                     (row.whileRunning ? ", loaded while running" : ", loaded before starting"));
        std::string saved;
        std::vector<double> values;
        {
            // The source lives in its own scope and is destroyed before the new instance is made,
            // so the values can reach that one through the saved bytes alone.
            START_INSTANCE(source);
            Events in;
            for (const auto& [index, value] : edits)
                in.Value(0, index, value);
            in.Value(0, PluginParameters::SendOnOpen, row.sendOnOpen ? 1 : 0);
            source.Process(MaxFrames, std::move(in));
            saved = source.Save();
            for (int i = 0; i < PluginParameters::Count; ++i)
                values.push_back(source.Value(i));
        }
        ASSERT_FALSE(saved.empty());

        Instance plugin;
        ASSERT_TRUE(plugin.Ready());
        if (row.whileRunning) {
            plugin.Activate();
            ASSERT_TRUE(plugin.Process(MaxFrames).midi.empty());
        }
        ASSERT_TRUE(plugin.Load(saved));
        // At least one, not exactly one: the plugin may announce the change more than once.
        EXPECT_GE(plugin.Rescans(), 1) << "the host was not told to read the values again";
        for (int i = 0; i < PluginParameters::Count; ++i)
            EXPECT_EQ(plugin.Value(i), values[std::size_t(i)])
                << PluginParameters::All()[std::size_t(i)].name;
        if (!row.whileRunning)
            plugin.Activate();

        // The first block after the load, whichever way it was loaded, and the one the sound must
        // come out in.
        const Block opened = plugin.Process(MaxFrames);
        if (row.sendOnOpen) {
            // No single fields are named, just the whole sound. `edits` can be passed as it is,
            // since `ProgramSends` skips the switch and picks out the channels. The size check,
            // three messages a field, guards against two equally short lists agreeing.
            const auto whole = ProgramSends(edits, {}, true);
            EXPECT_EQ(whole.size(), std::size_t(3 * PluginParameters::FieldCount));
            EXPECT_EQ(opened.midi, whole);
        } else {
            EXPECT_TRUE(opened.midi.empty());
        }
        for (int block = 0; block < 3; ++block)
            EXPECT_TRUE(plugin.Process(MaxFrames).midi.empty()) << "sent again";
    }
}

TEST(ClapPlugin, TheTracksNotesPassUnchangedAtTheirTime) {
    const int cutoff = IndexNamed("EA-1 Part 1 cutoff");
    struct Row {
        const char* what;
        Events in;
        std::vector<Midi> out;
    };
    // CLAP notes must come out as MIDI: channel 9 gives 0x99 and 0x89, velocity 1.0 becomes 127
    // and 0.5 becomes 64 (63.5 rounded up). In the last row the field's sequence is expected
    // first, at frame 0, with the note still at frame 10.
    std::vector<Row> rows = {
        {"MIDI notes and controllers",
         Events()
             .Message(0, {0x90, 60, 100})
             .Message(17, {0x99, 36, 127})
             .Message(200, {0xB0, 7, 90})
             .Message(201, {0xB4, 99, 1}) // on no part's channel
             .Message(640, {0x80, 60, 0})
             .Message(1023, {0x89, 36, 64}),
         {{0, {0x90, 60, 100}},
          {17, {0x99, 36, 127}},
          {200, {0xB0, 7, 90}},
          {201, {0xB4, 99, 1}},
          {640, {0x80, 60, 0}},
          {1023, {0x89, 36, 64}}}},
        {"CLAP notes",
         Events().Note(3, true, 9, 36, 1.0).Note(900, false, 9, 36, 0.5),
         {{3, {0x99, 36, 127}}, {900, {0x89, 36, 64}}}},
        {"beside a field's sequence", Events().Value(0, cutoff, 101).Message(10, {0x90, 64, 1}),
         [&] {
             auto out = ProgramSends({{cutoff, 101}}, {cutoff});
             out.push_back({10, {0x90, 64, 1}});
             return out;
         }()},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        START_INSTANCE(plugin);
        EXPECT_EQ(plugin.Process(MaxFrames, std::move(row.in)).midi, row.out);
    }
}

TEST(ClapPlugin, AnInstrumentsSequenceMovesItsFieldAndGoesNoFurther) {
    struct Row {
        const char* name;
        int value;
        int channel; // the part's, 1 to 16 (the default channels)
    };
    const Row rows[] = {
        {"EA-1 Part 1 cutoff", 37, 1},   {"EA-1 Part 1 distortion", 1, 1},
        {"EA-1 Part 1 osc 1", 1, 1},     {"EA-1 Part 2 delay time", 3, 2},
        {"ER-1 Synth 1 pitch", 120, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int field = IndexNamed(row.name);
        // The program's own output stands in for the instrument's, as both use the same sequence
        // for a field. The values differ from the defaults, so reading one back shows that the
        // sequence was understood.
        auto sequence = ProgramSends({{field, row.value}}, {field});
        ASSERT_EQ(sequence.size(), 3u);
        // A control change on the part's channel: 0xB0 for channel 1, 0xB9 for the ER-1's default
        // channel 10.
        EXPECT_EQ(sequence[0].bytes[0], 0xB0 | (row.channel - 1));
        // Puts the three messages at frames 100, 110 and 120, so the plugin has to recognise a
        // sequence whose parts do not arrive together.
        for (std::size_t i = 0; i < sequence.size(); ++i)
            sequence[i].time = std::uint32_t(100 + 10 * i);
        START_INSTANCE(plugin);
        const Block block =
            plugin.Process(MaxFrames, Events().Messages(sequence).Message(500, {0x90, 60, 1}));
        // The note at frame 500 must be all that comes out. It shows that the plugin holds back
        // the sequence and not simply everything on its input.
        EXPECT_EQ(block.midi, (std::vector<Midi>{{500, {0x90, 60, 1}}}));
        EXPECT_EQ(plugin.Value(field), row.value);
        // The field has changed, but by the instrument and not by the host, so the next block must
        // not send the value back to where it came from.
        EXPECT_TRUE(plugin.Process(MaxFrames).midi.empty()) << "sent back";
    }
}

} // namespace
