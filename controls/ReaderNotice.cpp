/*
 * Announces text to a screen reader by renaming a hidden one-pixel widget and showing it, until a
 * single-shot timer hides it again.
 */
#include "ReaderNotice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>

namespace {

QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("ReaderNotice") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    // Null leaves every other class to Qt's remaining factories.
    return nullptr;
}

} // namespace

ReaderNotice::ReaderNotice(QWidget* parent) : QWidget(parent), hide_(new QTimer(this)) {
    // The factory list is global, so the static installs it once however many notices are built.
    static const bool installed = [] {
        QAccessible::installFactory(&makeInterface);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("ReaderNotice"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(1, 1);
    hide();
    hide_->setSingleShot(true);
    hide_->setInterval(ShowMs);
    connect(hide_, &QTimer::timeout, this, &QWidget::hide);
}

void ReaderNotice::Say(const QString& text) {
    // The reader says a notification as it shows.
    hide();
    setAccessibleName(text);
    show();
    // Restarts a running timer: a second message at 1000 ms stays until 2500 ms.
    hide_->start();
}

QString ReaderNotice::Shown() const {
    // Also empty while a parent is hidden, since isVisible() counts ancestors.
    return isVisible() ? accessibleName() : QString();
}
