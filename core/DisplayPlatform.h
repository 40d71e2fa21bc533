#pragma once

#include <QString>

// Which of Qt's display platforms the program runs on, and what that platform allows.
namespace DisplayPlatform {

// The variables that decide the platform; an empty one counts as not set, as Qt takes it.
struct Environment {
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString display;        // DISPLAY
    QString qpaPlatform;    // QT_QPA_PLATFORM
};

Environment FromProcess();

// The platform to ask Qt for, or empty to leave the choice to Qt. A Wayland session that
// also offers X11 (XWayland) runs the program on X11, where a drag can put the pointer back;
// Wayland itself comes second, for a session whose X11 cannot be reached. A platform the user
// named is kept.
QString Choose(const Environment& environment);

// The platform to ask Qt for on Windows, or empty to leave it to Qt. Under Wine, Qt's
// DirectWrite text leaves out some glyphs (a capital I among them), so text is drawn with
// Qt's own FreeType there; a platform the user named is kept.
QString ChooseOnWindows(bool underWine, const QString& qpaPlatform);

// Whether the program can move the pointer on this platform (Qt's platform name). Wayland
// lets no client move it.
bool CanMovePointer(const QString& platformName);

} // namespace DisplayPlatform
