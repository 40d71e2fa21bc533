#include "TApplication.h"

#include "app/KeyRouter.h"
#include "core/FallbackFont.h"

#include <QFontDatabase>

#include <exception>

namespace {
// Windows names its interface fonts per kind of widget; one that is not installed (as under
// Wine) is replaced by a sans family, not whatever Qt finds first.
void UseSansWhereTheDefaultIsMissing() {
#ifdef Q_OS_WIN
    const QStringList installed = QFontDatabase::families();
    for (const char* kind : {static_cast<const char*>(nullptr), "QMessageBox", "QMenu", "QMenuBar",
                             "QToolTip", "QStatusBar", "QHeaderView"}) {
        QFont font = QApplication::font(kind);
        const QString family = SansFallbackFamily(font.family(), installed);
        if (family.isEmpty())
            continue;
        font.setFamilies({family});
        font.setStyleHint(QFont::SansSerif);
        QApplication::setFont(font, kind);
    }
#endif
}
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(Title));
    setApplicationDisplayName(QString::fromLatin1(Title));
    UseSansWhereTheDefaultIsMissing();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    const KeyRouter::Delivery delivery(receiver, event);
    // The last resort: handlers catch their own errors where the toolkit entered them.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        boxes_.Error(e);
    } catch (...) {
        boxes_.Error(QStringLiteral("Unknown error"));
    }
    return true;
}
