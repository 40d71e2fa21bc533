#pragma once

#include <QObject>
#include <QPointer>

// The window a question comes from: the boxes asked meanwhile open over it, not over whichever
// window happens to be active (after a file chooser closes, none may be yet). A window names
// itself for the time of its command with a Scope; with none named, the boxes open over the
// active window.
class AskingWindow {
public:
    class Scope {
    public:
        Scope(AskingWindow& asking, QObject* window) : asking_(asking), before_(asking.window_) {
            asking.window_ = window;
        }
        ~Scope() { asking_.window_ = before_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        AskingWindow& asking_;
        QPointer<QObject> before_;
    };

    // The window the boxes open over; null for the active window.
    QObject* Window() const { return window_; }

private:
    QPointer<QObject> window_;
};
