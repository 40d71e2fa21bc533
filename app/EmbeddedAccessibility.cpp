/*
 * Adds one window to the children that Qt's accessible application root reports. Expose keeps the
 * window in a guarded pointer that each override of the root reads, so a destroyed window drops
 * out by itself. The factory hands Qt this root when it asks for the application object's
 * interface.
 */
#include "EmbeddedAccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace EmbeddedAccessibility {
namespace {

QPointer<QWidget>& exposed() {
    static QPointer<QWidget> window;
    return window;
}

// Qt's own application root, with the exposed window after its top-level windows.
class ApplicationRoot : public QAccessibleApplication {
public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + (exposed() ? 1 : 0);
    }
    // With two top-level windows, indexes 0 and 1 go to Qt and 2 is the exposed window; childCount
    // then gives 3, and indexOfChild must answer the same 2.
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleApplication::childCount();
        if (index < own)
            return QAccessibleApplication::child(index);
        if (index == own && exposed())
            return QAccessible::queryAccessibleInterface(exposed().data());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child && exposed() && child->object() == exposed().data())
            return QAccessibleApplication::childCount();
        return QAccessibleApplication::indexOfChild(child);
    }
    QAccessibleInterface* focusChild() const override {
        if (QAccessibleInterface* focus = QAccessibleApplication::focusChild())
            return focus;
        if (exposed() && exposed()->isActiveWindow())
            return QAccessible::queryAccessibleInterface(exposed().data());
        return nullptr;
    }
};

QAccessibleInterface* rootFactory(const QString&, QObject* object) {
    return object == qApp ? new ApplicationRoot : nullptr;
}

} // namespace

void Expose(QWidget* window) {
    // The static initialiser runs once, so a later call only swaps the window and installs no
    // second factory.
    static const bool installed = (QAccessible::installFactory(rootFactory), true);
    (void)installed;
    exposed() = window;
}

} // namespace EmbeddedAccessibility
