// Loaded into a JACK host (LD_PRELOAD) by the plugin host tests: the host's process callback
// does not run until the file named by MORVISH_JACK_GATE exists. JACK connects only the
// ports of active clients, so without this a host's first blocks would run before the test
// could connect to it, and what a plugin sends in them would be lost unseen. Until the gate
// opens, the host's MIDI outputs are kept empty.
#define _GNU_SOURCE
#include <jack/jack.h>
#include <jack/midiport.h>

#include <dlfcn.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_OUTPUTS 16

static JackProcessCallback hostProcess;
static void* hostArgument;
static jack_port_t* outputs[MAX_OUTPUTS];
static atomic_int outputCount;
static atomic_bool gateOpen;

jack_port_t* jack_port_register(jack_client_t* client, const char* name, const char* type,
                                unsigned long flags, unsigned long bufferSize) {
    typedef jack_port_t* (*Register)(jack_client_t*, const char*, const char*, unsigned long,
                                     unsigned long);
    Register real = (Register)dlsym(RTLD_NEXT, "jack_port_register");
    jack_port_t* port = real(client, name, type, flags, bufferSize);
    if (port && (flags & JackPortIsOutput) && type && strcmp(type, JACK_DEFAULT_MIDI_TYPE) == 0) {
        const int i = atomic_load(&outputCount);
        if (i < MAX_OUTPUTS) {
            outputs[i] = port;
            atomic_store(&outputCount, i + 1);
        }
    }
    return port;
}

static int gatedProcess(jack_nframes_t frames, void* argument) {
    (void)argument;
    if (!atomic_load(&gateOpen)) {
        const char* gate = getenv("MORVISH_JACK_GATE");
        if (gate && access(gate, F_OK) != 0) {
            for (int i = 0; i < atomic_load(&outputCount); ++i)
                jack_midi_clear_buffer(jack_port_get_buffer(outputs[i], frames));
            return 0;
        }
        atomic_store(&gateOpen, true);
    }
    return hostProcess(frames, hostArgument);
}

int jack_set_process_callback(jack_client_t* client, JackProcessCallback process, void* argument) {
    typedef int (*Set)(jack_client_t*, JackProcessCallback, void*);
    Set real = (Set)dlsym(RTLD_NEXT, "jack_set_process_callback");
    hostProcess = process;
    hostArgument = argument;
    return real(client, gatedProcess, NULL);
}
