/*
 * Lets a screen reader work a value field as a slider over its entry indexes. Install registers a
 * factory with Qt, which calls it when an accessibility client first needs an object's interface.
 * Each read asks the field afresh, as nothing is cached here, and a value set from outside goes
 * through the field's KeyEdit.
 */
#include "TDragTweakAccessible.h"

#include "TDragTweak.h"

#include <QAccessible>

#include <algorithm>

namespace {

QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    // Null leaves other classes to Qt's remaining factories.
    if (className == QLatin1String("TDragTweak") && object && object->isWidgetType())
        return new TDragTweakAccessible(static_cast<TDragTweak*>(object));
    return nullptr;
}

} // namespace

TDragTweakAccessible::TDragTweakAccessible(TDragTweak* field)
    : QAccessibleWidget(field, QAccessible::Slider) {}

void TDragTweakAccessible::Install() {
    // The static's initialiser runs once, so repeated calls cannot register the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(&makeInterface);
        return true;
    }();
    (void)installed;
}

TDragTweak* TDragTweakAccessible::field() const {
    return static_cast<TDragTweak*>(widget());
}

void* TDragTweakAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Each base sits at its own address within the object, so the cast must come before the
    // conversion to void*.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TDragTweakAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return field()->DisplayText();
    return QAccessibleWidget::text(t);
}

QAccessible::State TDragTweakAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // Only a press or the field keys focus a field, but it takes the focus all the same.
    s.focusable = true;
    return s;
}

QVariant TDragTweakAccessible::currentValue() const {
    return field()->Position();
}

void TDragTweakAccessible::setCurrentValue(const QVariant& value) {
    bool ok = false;
    const int index = value.toInt(&ok);
    // A value that is no number, or a field without entries, changes nothing.
    if (ok && !field()->Items().isEmpty())
        field()->KeyEdit(index);
}

QVariant TDragTweakAccessible::maximumValue() const {
    return static_cast<int>(field()->Items().size()) - 1;
}

QVariant TDragTweakAccessible::minimumValue() const {
    return 0;
}

QVariant TDragTweakAccessible::minimumStepSize() const {
    return 1;
}

QString TDragTweakAccessible::ShownText() const {
    return field()->DisplayText();
}
