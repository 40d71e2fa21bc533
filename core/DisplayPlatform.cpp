/*
 * Picks a Qt platform string from values handed in, an empty result leaving the choice to Qt.
 */
#include "DisplayPlatform.h"

#include <QtGlobal>

namespace DisplayPlatform {

Environment FromProcess() {
    return {qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"),
            qEnvironmentVariable("QT_QPA_PLATFORM")};
}

QString Choose(const Environment& environment) {
    if (!environment.qpaPlatform.isEmpty())
        return {};
    // Both displays must be set, for with one alone there is nothing to choose between.
    if (environment.waylandDisplay.isEmpty() || environment.display.isEmpty())
        return {};
    return QStringLiteral("xcb;wayland");
}

QString ChooseOnWindows(bool underWine, const QString& qpaPlatform) {
    if (!underWine || !qpaPlatform.isEmpty())
        return {};
    return QStringLiteral("windows:fontengine=freetype");
}

bool CanMovePointer(const QString& platformName) {
    // Testing the prefix also covers names such as wayland-egl.
    return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

} // namespace DisplayPlatform
