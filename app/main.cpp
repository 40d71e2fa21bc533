#include "PluginEditor.h"
#include "TApplication.h"
#include "Unit1.h"
#include "core/CommandLine.h"
#include "core/DisplayPlatform.h"

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// A window program on Windows has no console: what --help and --version print goes to the
// console it was started from, unless its output is already taken (a pipe or a file).
void PrintToStartingConsole() {
#ifdef Q_OS_WIN
    if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
        [[maybe_unused]] FILE* out = std::freopen("CONOUT$", "w", stdout);
        [[maybe_unused]] FILE* err = std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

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
    PrintToStartingConsole();
    if (const auto exitCode = CommandLine::HandleInfoOptions(argc, argv))
        return *exitCode;
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "Morvish pad needs a graphical display (no DISPLAY or WAYLAND_DISPLAY "
                     "is set); to run it without one, use: xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // Chosen before Qt starts: on a Wayland session with XWayland the program runs on X11, so
    // a drag can put the pointer back where it was pressed.
    if (const QString platform = DisplayPlatform::Choose(DisplayPlatform::FromProcess());
        !platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toLocal8Bit());
#endif
#ifdef Q_OS_WIN
    // Wine's ntdll exports its version; Windows' own does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool underWine = ntdll && GetProcAddress(ntdll, "wine_get_version");
    if (const QString platform =
            DisplayPlatform::ChooseOnWindows(underWine, qEnvironmentVariable("QT_QPA_PLATFORM"));
        !platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toLocal8Bit());
#endif
    TApplication application(argc, argv);
    CommandLine::SetProgramNames();
    TApplication::setDesktopFileName(QLatin1String(CommandLine::DesktopFileName));
    if (const auto exitCode = CommandLine::CheckRemainingArguments(application.arguments()))
        return *exitCode;
    if (const auto editor = CommandLine::PluginEditorArguments(application.arguments()))
        return RunPluginEditor(application, *editor);
    TForm1 form(nullptr, {}, &application.Boxes());
    form.show();
    // The keyboard works the window from the start, without a click into it first.
    form.raise();
    form.activateWindow();
    // Opened once the window is up and the devices are open, so that an error box has the
    // window behind it and the setup can be sent.
    if (const QString setup = CommandLine::SetupArgument(application.arguments()); !setup.isEmpty())
        form.WhenDevicesOpen([&form, setup] { form.OpenSetupAtStart(setup); });
    return application.exec();
}
