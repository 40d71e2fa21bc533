#pragma once

#include "core/ShiftState.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class ParameterModel;

// A small value field: it shows one entry of `Items` as its caption, and the shown entry is
// its value. Dragging sideways, the keypad's plus and minus, and a double-click change it.
// The field sends nothing itself: it raises its mouse events and its owner acts on them.
// Bound to an entry of a parameter model, the field is a view of that entry: it shows the
// model's value, and its own edits (drag steps, the keypad, a double-click reset) are the
// user's changes of the model, each from press to release one edit.
class TDragTweak : public QWidget {
    Q_OBJECT
public:
    using MouseEvent = std::function<void(TDragTweak* sender, TMouseButton button,
                                          TShiftState shift, int x, int y)>;
    using MouseMoveEvent = std::function<void(TDragTweak* sender, TShiftState shift, int x, int y)>;
    using NotifyEvent = std::function<void(TDragTweak* sender)>;
    using KeyEvent = std::function<void(TDragTweak* sender, std::uint16_t& key, TShiftState shift)>;
    using KeyPressEvent = std::function<void(TDragTweak* sender, QChar& key)>;

    explicit TDragTweak(QWidget* parent = nullptr);

    // Shows entry `field` of `model` from now on. `Items` must be that field's list.
    void Bind(ParameterModel& model, int field);
    int BoundField() const { return field_; }

    // The shown text. Position is worked out from it on every read.
    QString Caption() const { return caption_; }
    void SetCaption(const QString& text);
    // The caption as drawn: "&&" shows one ampersand, a single "&" before a character none.
    QString DisplayText() const;

    const QStringList& Items() const { return items_; }
    QStringList& ItemsRef() { return items_; } // in-place change; the caption stays
    void SetItems(const QStringList& items);

    // A bound field reads and writes its model entry (a write is a change by the program).
    int Position() const;
    void SetPosition(int value);

    QColor Color() const;
    void SetColor(const QColor& colour);
    void SetFontColor(const QColor& colour);

    bool AllowLoop = false;
    bool AllowReset = true;
    int PositionDefault = 0;
    int IncrementValue = 1;
    int Tag = 0;
    int Tag1 = 0, Tag2 = 0, Tag3 = 0, Tag4 = 0, Tag5 = 0;
    int CtrlNo = 0;
    QString CtrlNoHEX() const;
    // Raises EConvertError ("'%s' is not a valid integer value") for text that is no integer.
    void SetCtrlNoHEX(const QString& text);

    // X of the last move this field handled; a press sets it to the press point, so the first
    // move of a drag steps by where it went from there.
    int lastDragX = 0;
    QPoint pressPoint;

    // One user edit of the value outside a drag, as a keypad step is: the model's entry
    // changes as one step, and OnKeypadStep sends it. During a drag the value joins the drag.
    void KeyEdit(int value);
    // The window's zoom in percent: a drag steps one entry per this many hundredths of a
    // pixel, so the hand moves as far for a step as at 100 %, times the zoom.
    int Zoom = 100;
    // Whether a drag hides the pointer and puts it back where it was pressed. Off where the
    // platform cannot move the pointer (Wayland): the pointer stays in sight, stays where the
    // drag leaves it, and the drag steps by its motion from one event to the next as always.
    bool HidePointer = true;

    // Armed for learning: the next control moved on the hardware controller is tied to this
    // field. Drawn with a dashed frame; a screen reader reads it in the description.
    static constexpr const char* ArmedDescription =
        "armed for learn: move a knob or fader on the controller to tie it to this field";
    void SetArmed(bool armed);
    bool Armed() const { return armed_; }

    // True from a press until its release or until the drag is ended early.
    bool Dragging() const { return dragging_; }
    // Ends the drag at once, as losing the mouse to an error box, a menu or another window
    // does: the pointer shows again where the drag began, and the rest of the drag (its
    // moves and its release) changes and sends nothing.
    void EndDrag();

    MouseEvent OnMouseDown;
    MouseEvent OnMouseUp;
    // A step from the keyboard (the keypad's plus or minus, the arrow keys, Page Up and Down,
    // Home and End) or a screen reader's setting has changed the value (or left it at the end
    // of the list): the owner sends it.
    NotifyEvent OnKeypadStep;
    // Left or Right on the focused field (-1, +1): the owner moves the focus to the previous
    // or next field.
    std::function<void(TDragTweak* sender, int direction)> OnFocusStep;
    MouseMoveEvent OnMouseMove;
    NotifyEvent OnClick;
    NotifyEvent OnDblClick;
    NotifyEvent OnEnter;
    NotifyEvent OnExit;
    NotifyEvent OnMouseEnter;
    NotifyEvent OnMouseLeave;
    KeyEvent onKeyDown;
    KeyEvent onKeyUp;
    KeyPressEvent onKeyPress;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void pressSteps(QMouseEvent* event, TShiftState extra);
    // Steps the value or moves the focus for a key that does; false for other keys.
    bool navigationKey(QKeyEvent* event);
    // A step of the user's: the model's entry when bound.
    void step(int value);
    void showValue(int value);

    QString caption_;
    QStringList items_;
    // A left press arms the click; a double-click's press does not.
    bool clickArmed_ = false;
    // Bold look and OnEnter/OnExit follow real focus moves only, not a popup or another
    // window taking the keyboard for a while.
    bool shownFocused_ = false;
    bool dragging_ = false;
    bool armed_ = false;
    bool dragEnded_ = false; // until the next press
    int dragCarry_ = 0;      // travel towards the next step, in hundredths of a pixel
    QPointer<ParameterModel> model_;
    int field_ = -1;
};

// The program's name of a Qt mouse button; none for the others (back, forward, ...).
std::optional<TMouseButton> MouseButtonOf(Qt::MouseButton button);

// Shift state of a Qt mouse or key event as the program's bit set.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
