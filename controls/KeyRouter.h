#pragma once

#include "core/ShiftState.h"

#include <QObject>

#include <cstdint>
#include <functional>

class QComboBox;
class QEvent;
class QKeyEvent;
class QWidget;

// Takes every key event of the application and hands the keys meant for the keyboard player
// to the window: a press once, at the widget it was first sent to; a release also when it
// lands in a popup or a box, so whatever its press started stops. Typing into the name box
// plays nothing, and Return there picks no entry. The keys that play never reach a drop-down,
// a button or a check box; Return presses those instead. Escape in an open list only closes it.
class KeyRouter : public QObject {
    Q_OBJECT
public:
    using KeyHandler = std::function<void(std::uint16_t& key, TShiftState shift)>;

    // `window`'s keys go to `keyDown` and `keyUp`; `nameBox` is the library's name box.
    KeyRouter(QWidget* window, QComboBox* nameBox, KeyHandler keyDown, KeyHandler keyUp);
    ~KeyRouter() override;

    // Stops routing (the window is closing).
    void Stop() { stopped_ = true; }

    // The application notes each key event it delivers, with the object it was sent to, for
    // as long as that delivery runs (an event loop run by a handler delivers its own on top).
    class Delivery {
    public:
        Delivery(QObject* receiver, QEvent* event);
        ~Delivery();
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

    private:
        bool active_;
    };

    // The widget a key event being delivered was sent to first, before Qt or a popup menu
    // handed it on to any other; null for an event not being delivered.
    static QObject* FirstReceiver(const QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool typesIntoNameBox(const QWidget* widget, const QKeyEvent* event) const;
    // Whether an Escape shortcut override goes to an open popup instead of the shortcut.
    static bool keepsEscape(QEvent* event);
    // Whether a key pressed on a drop-down, a button or a check box stays away from it: the
    // player's keys do, and Return, which it handles here as Space would.
    static bool takenFromControl(QWidget* widget, const QKeyEvent* event, std::uint16_t key);

    QWidget* window_;
    QComboBox* nameBox_;
    KeyHandler keyDown_;
    KeyHandler keyUp_;
    bool stopped_ = false;
};
