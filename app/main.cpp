#include "TApplication.h"
#include "Unit1.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Qt aborts with a long message when there is no display; say plainly what to do instead.
bool displayAvailable() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
#else
    return true;
#endif
}
} // namespace

int main(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "Morvish pad needs a graphical display (no DISPLAY or WAYLAND_DISPLAY "
                     "is set); to run it without one, use: xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    TApplication application(argc, argv);
    TForm1 form;
    form.show();
    return application.exec();
}
