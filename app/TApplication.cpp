#include "TApplication.h"

#include "controls/KeyRouter.h"
#include "core/FallbackFont.h"

#include <QFontInfo>

#include <exception>

namespace {
// Windows names its interface fonts per kind of widget; one that is drawn in some other family
// (as under Wine, where "MS Shell Dlg" comes out as a serif) is replaced by a sans family.
void UseSansWhereTheDefaultIsMissing() {
#ifdef Q_OS_WIN
    QStringList usable;
    for (const QString& family : SansFamilies())
        if (QFontInfo(QFont(family)).family().compare(family, Qt::CaseInsensitive) == 0)
            usable.append(family);
    for (const char* kind : {static_cast<const char*>(nullptr), "QMessageBox", "QMenu", "QMenuBar",
                             "QToolTip", "QStatusBar", "QHeaderView"}) {
        QFont font = QApplication::font(kind);
        const QString family = SansFallbackFamily(font.family(), QFontInfo(font).family(), usable);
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
