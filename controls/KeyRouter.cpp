#include "KeyRouter.h"

#include "controls/TDragTweak.h"
#include "controls/VirtualKey.h"
#include "midi/TMIDIappUtil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <vector>

namespace {

// The key events being delivered, innermost last, each with the object it was sent to.
struct KeyDelivery {
    const QEvent* event;
    QObject* receiver;
    bool toWidget; // read when sent: the receiver may be gone by the time it is looked up
};

std::vector<KeyDelivery>& keyDeliveries() {
    static std::vector<KeyDelivery> deliveries;
    return deliveries;
}

bool isKey(const QEvent* event) {
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

} // namespace

KeyRouter::Delivery::Delivery(QObject* receiver, QEvent* event) : active_(isKey(event)) {
    if (active_)
        keyDeliveries().push_back({event, receiver, receiver->isWidgetType()});
}

KeyRouter::Delivery::~Delivery() {
    if (active_)
        keyDeliveries().pop_back();
}

QObject* KeyRouter::FirstReceiver(const QEvent* event) {
    // The outermost widget that got this very event: a window hands a key to its focus widget
    // first, and a popup menu hands the keys it does not use on to its menu bar.
    for (const KeyDelivery& delivery : keyDeliveries())
        if (delivery.event == event && delivery.toWidget)
            return delivery.receiver;
    return nullptr;
}

KeyRouter::KeyRouter(QWidget* window, QComboBox* nameBox, KeyHandler keyDown, KeyHandler keyUp)
    : QObject(window), window_(window), nameBox_(nameBox), keyDown_(std::move(keyDown)),
      keyUp_(std::move(keyUp)) {
    qApp->installEventFilter(this);
}

KeyRouter::~KeyRouter() {
    qApp->removeEventFilter(this);
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && !stopped_)
        return keepsEscape(event);
    if (!isKey(event) || stopped_)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const bool press = event->type() == QEvent::KeyPress;
    if (widget->window() != window_) {
        // A key released into a popup menu, a drop-down list or a box of the program still
        // stops what its press started here. Releasing a key that is not held does nothing,
        // so a release that Qt hands on to the popup's parent cannot stop anything twice.
        if (!press && !keyEvent->isAutoRepeat()) {
            std::uint16_t key = VirtualKeyOf(keyEvent);
            if (key != 0)
                keyUp_(key, ShiftStateOf(keyEvent->modifiers(), Qt::NoButton));
        }
        return false;
    }
    // Qt passes an ignored key on to the parents; preview it only at its first receiver. That
    // is where it was sent, not where the focus is now: an error box shown by the preview moves
    // the focus before the parents get the key.
    QObject* first = FirstReceiver(event);
    if (!first)
        first = QApplication::focusWidget() ? QApplication::focusWidget() : window_;
    if (widget != first)
        return false;
    std::uint16_t key = VirtualKeyOf(keyEvent);
    // Return in the name box would pick the entry that matches the typed text; a typed name
    // must select nothing, so recall always needs a pick from the list.
    const bool nameBoxReturn =
        (widget == nameBox_->lineEdit() || widget == nameBox_) &&
        (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter);
    if (key == 0)
        return nameBoxReturn;
    const TShiftState shift = ShiftStateOf(keyEvent->modifiers(), Qt::NoButton);
    if (press) {
        // Typing a name plays nothing; a release still stops what its press started elsewhere.
        if (typesIntoNameBox(widget, keyEvent))
            return false;
        keyDown_(key, shift);
        return nameBoxReturn || takenFromControl(widget, keyEvent, key);
    } else if (!keyEvent->isAutoRepeat()) {
        // X11 turns a held key's repeat into release/press pairs: only the real release counts.
        keyUp_(key, shift);
    }
    return nameBoxReturn;
}

bool KeyRouter::keepsEscape(QEvent* event) {
    // An open drop-down list closes on Escape, as an open menu does; the window's Escape
    // shortcut (All notes off) must not take the key from it first. Accepting the override
    // hands the key to the list as an ordinary key press.
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier ||
        !QApplication::activePopupWidget())
        return false;
    event->accept();
    return true;
}

bool KeyRouter::takenFromControl(QWidget* widget, const QKeyEvent* event, std::uint16_t key) {
    auto* box = qobject_cast<QComboBox*>(widget);
    if (box && box->isEditable())
        return false; // the name box, which has its own rules
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!box && !button)
        return false;
    // The keys that play stay with the player wherever the focus is: Space must not open a
    // drop-down or press a button, and a letter must not pick a device by its first letter.
    // With Alt or Ctrl they play nothing and keep their meaning in the control.
    const bool altOrCtrl = event->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    if (TMIDIappUtil::PlaysKey(key) && !altOrCtrl)
        return true;
    // Return takes the place of Space: it presses the button, ticks the box, opens the list.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (button)
        button->click();
    else
        box->showPopup();
    return true;
}

bool KeyRouter::typesIntoNameBox(const QWidget* widget, const QKeyEvent* event) const {
    // A key that types a character into the library's name box goes to the box alone.
    if (widget != nameBox_->lineEdit() && widget != nameBox_)
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.front().isPrint();
}
