#include "TApplication.h"

#include "app/KeyRouter.h"

#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(Title));
    setApplicationDisplayName(QString::fromLatin1(Title));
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
