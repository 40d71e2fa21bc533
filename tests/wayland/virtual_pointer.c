/* A pointer for tests on a wlroots compositor: it joins the compositor's default seat as a
 * virtual pointer device and moves and clicks as a real mouse would, also with a button held.
 *
 * Reads one command a line from standard input and answers "ok" once the compositor has
 * handled it (a round trip), or "error: ..." and ends:
 *   to X Y     moves to X, Y on the output (pixels)
 *   by DX DY   moves by DX, DY pixels
 *   press      presses the left button
 *   release    releases the left button
 * Prints "ready" when the pointer exists; ends at the end of its input. */
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

static struct zwlr_virtual_pointer_manager_v1* manager;
static struct wl_output* output;
static int outputWidth, outputHeight;

static void outputGeometry(void* data, struct wl_output* o, int32_t x, int32_t y, int32_t w,
                           int32_t h, int32_t subpixel, const char* make, const char* model,
                           int32_t transform) {
    (void)data, (void)o, (void)x, (void)y, (void)w, (void)h, (void)subpixel, (void)make;
    (void)model, (void)transform;
}

static void outputMode(void* data, struct wl_output* o, uint32_t flags, int32_t width,
                       int32_t height, int32_t refresh) {
    (void)data, (void)o, (void)refresh;
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        outputWidth = width;
        outputHeight = height;
    }
}

static void outputDone(void* data, struct wl_output* o) {
    (void)data, (void)o;
}
static void outputScale(void* data, struct wl_output* o, int32_t factor) {
    (void)data, (void)o, (void)factor;
}

static const struct wl_output_listener outputListener = {
    .geometry = outputGeometry, .mode = outputMode, .done = outputDone, .scale = outputScale};

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data, (void)version;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, wl_output_interface.name) == 0 && !output) {
        output = wl_registry_bind(registry, name, &wl_output_interface, 1);
        wl_output_add_listener(output, &outputListener, NULL);
    }
}

static void globalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registryListener = {.global = global,
                                                             .global_remove = globalRemove};

static uint32_t now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        printf("error: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    /* The globals, then the output's mode. */
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    if (!manager || !output || outputWidth <= 0 || outputHeight <= 0) {
        printf("error: the compositor offers no virtual pointer or no output\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL);
    if (wl_display_roundtrip(display) < 0) {
        printf("error: the compositor refused the virtual pointer\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        int x, y;
        if (sscanf(line, "to %d %d", &x, &y) == 2 && x >= 0 && y >= 0)
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), (uint32_t)x, (uint32_t)y,
                                                    (uint32_t)outputWidth, (uint32_t)outputHeight);
        else if (sscanf(line, "by %d %d", &x, &y) == 2)
            zwlr_virtual_pointer_v1_motion(pointer, now(), wl_fixed_from_int(x),
                                           wl_fixed_from_int(y));
        else if (strcmp(line, "press\n") == 0 || strcmp(line, "release\n") == 0)
            zwlr_virtual_pointer_v1_button(pointer, now(), BTN_LEFT,
                                           line[0] == 'p' ? WL_POINTER_BUTTON_STATE_PRESSED
                                                          : WL_POINTER_BUTTON_STATE_RELEASED);
        else {
            printf("error: unknown command %s", line);
            return 1;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            printf("error: the connection to the compositor broke\n");
            return 1;
        }
        printf("ok\n");
        fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
