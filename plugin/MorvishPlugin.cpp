// The plugin: the framework's calls bound to the plugin engine. Parameters and state come
// from the host's threads; run() only hands the engine the block's buffers.
#include "plugin/PluginEngine.h"
#include "plugin/PluginParameters.h"
#include "plugin/PluginState.h"

#include "DistrhoPlugin.hpp"

#include <array>
#include <cstring>

START_NAMESPACE_DISTRHO

namespace {

constexpr uint32_t MaxTrackEvents = PluginEngine::MaxTrackEvents;
// The saved state's two texts (plugin/PluginState.h).
constexpr uint32_t FormatState = 0;
constexpr uint32_t StateCount = 2;

#if defined(DISTRHO_PLUGIN_TARGET_LV2)
// The framework hands an LV2 host's change request the parameter's index where the host
// takes a port's; the event input and output ports come before the parameters' ports.
constexpr uint32_t ChangeRequestOffset = 2;
#else
constexpr uint32_t ChangeRequestOffset = 0;
#endif

// A VST3 host that cannot edit a parameter outside automation (Ardour) leaves out every
// parameter that cannot be automated: in a VST3 the switches and the trigger can be, or they
// would be gone there.
#if defined(DISTRHO_PLUGIN_TARGET_VST3)
constexpr uint32_t SettingHints = kParameterIsAutomatable;
#else
constexpr uint32_t SettingHints = 0;
#endif

class MorvishPlugin final : public Plugin, PluginEngine::Output, PluginEngine::Host {
public:
    MorvishPlugin() : Plugin(PluginParameters::Count, 0, StateCount), engine_(getSampleRate()) {
        engine_.SetOutputCapacity(PluginEngine::WholeSoundBufferBytes);
    }

protected:
    const char* getLabel() const override { return "morvish_pad"; }
    const char* getDescription() const override {
        return "Edits the sounds of the EA-1 and ER-1 synthesizers: every field a parameter, "
               "sent as the instruments' NRPN messages";
    }
    const char* getMaker() const override { return "Zolvane"; }
    const char* getHomePage() const override { return "https://morvish.zolvane.example/"; }
    const char* getLicense() const override { return "GPL-3.0-or-later"; }
    uint32_t getVersion() const override { return d_version(0, 1, 0); }
    int64_t getUniqueId() const override { return d_cconst('M', 'v', 'p', 'd'); }

    void initParameter(uint32_t index, Parameter& parameter) override {
        const auto& d = PluginParameters::All()[index];
        parameter.name = d.name.c_str();
        parameter.symbol = d.symbol.c_str();
        parameter.ranges.min = float(d.minimum);
        parameter.ranges.max = float(d.maximum);
        parameter.ranges.def = float(d.standard);
        switch (d.kind) {
        case PluginParameters::Kind::Field:
        case PluginParameters::Kind::Channel:
            parameter.hints = kParameterIsAutomatable | kParameterIsInteger;
            break;
        case PluginParameters::Kind::Switch:
            parameter.hints = kParameterIsBoolean | kParameterIsInteger | SettingHints;
            break;
        case PluginParameters::Kind::Trigger:
            parameter.hints = kParameterIsTrigger | SettingHints;
            break;
        }
        if (!d.valueNames.empty()) {
            auto* values = new ParameterEnumerationValue[d.valueNames.size()];
            for (std::size_t i = 0; i < d.valueNames.size(); ++i) {
                values[i].label = d.valueNames[i].c_str();
                values[i].value = float(i);
            }
            parameter.enumValues.count = static_cast<uint8_t>(d.valueNames.size());
            parameter.enumValues.restrictedMode = true;
            parameter.enumValues.values = values;
        }
    }

    void initState(uint32_t index, State& state) override {
        if (index == FormatState) {
            state.key = PluginState::Key;
            state.defaultValue = PluginState::Write({}).c_str();
            state.label = "Morvish pad";
            state.hints = kStateIsOnlyForDSP;
            return;
        }
        state.key = PluginState::SoundKey;
        state.defaultValue = "";
        state.label = "Sound";
#if DISTRHO_PLUGIN_HAS_UI
        // The editor window shows the sound's name and names it when a patch is recalled.
        state.hints = 0;
#else
        state.hints = kStateIsOnlyForDSP;
#endif
    }

    float getParameterValue(uint32_t index) const override {
        return engine_.Parameter(static_cast<int>(index));
    }
    void setParameterValue(uint32_t index, float value) override {
        engine_.SetParameter(static_cast<int>(index), value);
    }

    void setState(const char* key, const char* value) override {
        if (value == nullptr)
            return;
        // The framework keeps each text as set and saves it again; the values are the host's.
        if (String(key) == PluginState::Key) {
            // Set only when a project or a preset opens.
            format_ = PluginState::Read(value, format_);
            engine_.Restored();
        }
        // The sound's name (PluginState::SoundKey) is only kept, by the framework, for the
        // editor window; the sending has no use for it.
    }

    void activate() override {
        engine_.Activate();
    }

    void sampleRateChanged(double sampleRate) override {
        engine_.SetSampleRate(sampleRate);
    }

#if DISTRHO_PLUGIN_WANT_MIDI_INPUT
    void run(const float**, float**, uint32_t frames, const MidiEvent* midiEvents,
             uint32_t midiEventCount) override {
        const uint32_t count = midiEventCount < MaxTrackEvents ? midiEventCount : MaxTrackEvents;
        for (uint32_t i = 0; i < count; ++i) {
            const MidiEvent& e = midiEvents[i];
            events_[i] = {e.frame, e.size, e.size > MidiEvent::kDataSize ? e.dataExt : e.data};
        }
        engine_.Run(frames, {events_.data(), count}, *this, this);
    }
#else
    void run(const float**, float**, uint32_t frames) override {
        engine_.Run(frames, {}, *this, this);
    }
#endif

private:
    bool Write(uint32_t frame, const uint8_t* data, uint32_t size) override {
        MidiEvent event{};
        event.frame = frame;
        event.size = size;
        if (size <= MidiEvent::kDataSize)
            std::memcpy(event.data, data, size);
        else
            event.dataExt = data;
        return writeMidiEvent(event);
    }
    void ParameterMoved(int index, float value) override {
        requestParameterValueChange(static_cast<uint32_t>(index) + ChangeRequestOffset, value);
    }

    PluginEngine engine_;
    std::array<PluginEngine::Event, MaxTrackEvents> events_{};
    PluginState::State format_; // set on the host's main thread only

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MorvishPlugin)
};

} // namespace

Plugin* createPlugin() {
    return new MorvishPlugin();
}

END_NAMESPACE_DISTRHO
