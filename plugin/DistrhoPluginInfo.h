#pragma once

// What the plugin framework builds: one MIDI plugin for both instruments, no audio. On Linux
// its editor is the program's own window, a process of its own placed inside the host's
// (plugin/MorvishEditor.cpp); on Windows there is none, and hosts show the parameters.
#define DISTRHO_PLUGIN_BRAND "Zolvane"
#define DISTRHO_PLUGIN_NAME "Morvish pad"
#define DISTRHO_PLUGIN_URI "https://morvish.zolvane.example/plugins/morvish-pad"
#define DISTRHO_PLUGIN_CLAP_ID "com.zolvane.morvish.pad"

#if defined(__linux__)
#define DISTRHO_PLUGIN_HAS_UI 1
#define DISTRHO_PLUGIN_HAS_EXTERNAL_UI 1
#define DISTRHO_PLUGIN_HAS_EMBED_UI 1
#define DISTRHO_UI_USER_RESIZABLE 0
// The editor's size until its window says its own, and what a host is told before the editor
// opens. Small: hosts make room for a larger window when it asks, but seldom shrink.
#define DISTRHO_UI_DEFAULT_WIDTH 640
#define DISTRHO_UI_DEFAULT_HEIGHT 400
#define DISTRHO_UI_URI DISTRHO_PLUGIN_URI "#editor"
#else
#define DISTRHO_PLUGIN_HAS_UI 0
#endif
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_IS_SYNTH 0
#define DISTRHO_PLUGIN_NUM_INPUTS 0
#define DISTRHO_PLUGIN_NUM_OUTPUTS 0
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT 1
// A VST3 with MIDI input gets 2,080 hidden controller parameters from the framework, which
// hosts then replay over the real ones; the VST3 has no MIDI input.
#if defined(DISTRHO_PLUGIN_TARGET_VST3)
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 0
#else
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 1
#endif
// A VST3 with an editor and no direct access gets two hidden parameters of the framework's own
// (the block size and the sample rate) before the real ones, which hosts then show and number
// from 0; with direct access the editor talks to the plugin in its own process, as it does.
#if defined(DISTRHO_PLUGIN_TARGET_VST3) && DISTRHO_PLUGIN_HAS_UI
#define DISTRHO_PLUGIN_WANT_DIRECT_ACCESS 1
#endif
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 0
#define DISTRHO_PLUGIN_WANT_PARAMETER_VALUE_CHANGE_REQUEST 1
#define DISTRHO_PLUGIN_WANT_PROGRAMS 0
#define DISTRHO_PLUGIN_WANT_TIMEPOS 0

// The MIDI output buffer an LV2 host gives: room for a whole sound in one block.
#define DISTRHO_PLUGIN_MINIMUM_BUFFER_SIZE 32768

#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:MIDIPlugin"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Tools"
#define DISTRHO_PLUGIN_CLAP_FEATURES "note-effect", "utility"
