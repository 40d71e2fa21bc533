#pragma once

#include <QString>
#include <QWidget>

class QTimer;

// A short message for a screen reader, said at once without moving the focus: what a change
// of state means when the reader would say nothing of it (Orca 43 says nothing when a list
// item is checked, and Qt 6.4 hands it a changed description in a form it cannot read). On
// the accessibility bus it is a notification that shows for a moment with the message as its
// name; on the screen it is an empty pixel, and it takes no focus and no mouse.
class ReaderNotice : public QWidget {
    Q_OBJECT
public:
    explicit ReaderNotice(QWidget* parent);

    // Says `text`; a notice still showing gives way to it.
    void Say(const QString& text);
    // The message said last, while it shows; empty once it is gone.
    QString Shown() const;

    // How long a notice stays on the bus.
    static constexpr int ShowMs = 1500;

private:
    QTimer* hide_;
};
