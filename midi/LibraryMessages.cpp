#include "LibraryMessages.h"

#include <QLoggingCategory>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#if defined(MORVISH_ALSA)
#include <alsa/asoundlib.h>
#endif
#if defined(MORVISH_LIBJACK)
#include <jack/jack.h>
#endif

namespace {

Q_LOGGING_CATEGORY(midiLibraries, "morvish.midi.libraries", QtWarningMsg)

#if defined(MORVISH_ALSA)
void alsaMessage(const char* file, int line, const char* function, int err, const char* format,
                 ...) {
    if (!midiLibraries().isDebugEnabled())
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qCDebug(midiLibraries, "alsa-lib %s:%d (%s): %s%s%s", file, line, function, text,
            err ? ": " : "", err ? snd_strerror(err) : "");
}
#endif

#if defined(MORVISH_LIBJACK)
// libjack may call this on its real-time thread: with the category off (as it is unless
// asked for) it only reads a flag.
void jackMessage(const char* text) {
    qCDebug(midiLibraries, "jack: %s", text);
}
#endif

} // namespace

void RouteLibraryMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The category reads its rules on first use: now, not inside a library's callback.
        (void)midiLibraries().isDebugEnabled();
#if defined(MORVISH_ALSA)
        snd_lib_error_set_handler(&alsaMessage);
#endif
#if defined(MORVISH_LIBJACK)
        jack_set_error_function(&jackMessage);
        jack_set_info_function(&jackMessage);
#endif
    });
}
