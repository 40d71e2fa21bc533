#include "TDragTweak.h"

#include "TDragTweakAccessible.h"
#include "VirtualKey.h"
#include "core/DragStep.h"
#include "core/Errors.h"
#include "core/IntegerText.h"
#include "core/KeyCodes.h"
#include "core/ParameterModel.h"

#include <QAccessible>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace {

constexpr int DefaultWidth = 185;
constexpr int DefaultHeight = 41;

} // namespace

std::optional<TMouseButton> MouseButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return TMouseButton::mbLeft;
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return std::nullopt;
    }
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

TDragTweak::TDragTweak(QWidget* parent) : QWidget(parent) {
    resize(DefaultWidth, DefaultHeight);
    SetColor(Qt::black);
    SetFontColor(QColor(0, 255, 0));
    setCursor(Qt::PointingHandCursor);
    // Only a press focuses a field; Tab passes over it.
    setFocusPolicy(Qt::ClickFocus);
    // Moves without a button are events too; the owner decides what they mean.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    TDragTweakAccessible::Install();
}

void TDragTweak::Bind(ParameterModel& model, int field) {
    model_ = &model;
    field_ = field;
    model.setView(field, [this](int value) { showValue(value); });
    showValue(model.value(field));
}

void TDragTweak::showValue(int value) {
    if (value < 0 || value >= items_.size())
        return;
    SetCaption(items_[value]);
    // A screen reader following this field hears every change, whatever made it.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, value);
        QAccessible::updateAccessibility(&changed);
    }
}

void TDragTweak::step(int value) {
    if (model_)
        model_->set(field_, value, ChangeOrigin::User);
    else
        SetPosition(value);
}

void TDragTweak::SetCaption(const QString& text) {
    if (text == caption_)
        return;
    caption_ = text;
    update();
}

QString TDragTweak::DisplayText() const {
    QString shown;
    shown.reserve(caption_.size());
    for (qsizetype i = 0; i < caption_.size(); ++i) {
        if (caption_[i] == QLatin1Char('&')) {
            ++i; // the prefix itself is never drawn; "&&" leaves the second one
            if (i == caption_.size())
                break;
        }
        shown.append(caption_[i]);
    }
    return shown;
}

void TDragTweak::SetItems(const QStringList& items) {
    // Copied as text, line by line: an entry holding a line break becomes several entries.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString& item : items)
        lines.append(item.split(lineBreak));
    items_ = lines;
    if (!items_.isEmpty())
        SetPosition(0);
}

int TDragTweak::Position() const {
    if (model_)
        return model_->value(field_);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (QString::compare(items_[i], caption_, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void TDragTweak::SetPosition(int value) {
    if (model_) {
        model_->set(field_, value, ChangeOrigin::Program);
        return;
    }
    const int index = DragStep::Clamp(value, static_cast<int>(items_.size()));
    if (index < 0)
        return;
    showValue(index);
}

void TDragTweak::KeyEdit(int value) {
    if (model_)
        model_->beginEdit(field_, dragging_);
    step(value);
    if (model_ && !dragging_)
        model_->endEdit(field_);
    if (OnKeypadStep)
        OnKeypadStep(this);
}

QColor TDragTweak::Color() const {
    return palette().color(QPalette::Window);
}

void TDragTweak::SetColor(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    update();
}

void TDragTweak::SetFontColor(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colour);
    setPalette(pal);
    update();
}

QString TDragTweak::CtrlNoHEX() const {
    return QStringLiteral("$%1")
        .arg(static_cast<std::uint32_t>(CtrlNo), 2, 16, QLatin1Char('0'))
        .toUpper();
}

void TDragTweak::SetCtrlNoHEX(const QString& text) {
    const std::optional<int> value = ParseInteger(text);
    if (!value)
        throw EConvertError(NotAnIntegerText(text).toStdString());
    CtrlNo = *value;
}

QSize TDragTweak::sizeHint() const {
    return {DefaultWidth, DefaultHeight};
}

void TDragTweak::SetArmed(bool armed) {
    if (armed == armed_)
        return;
    armed_ = armed;
    setAccessibleDescription(armed ? QLatin1String(ArmedDescription) : QString());
    update();
}

void TDragTweak::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, Color());
    // One-pixel raised bevel: light on the top and left edges, dark on the bottom and right.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
    if (shownFocused_) {
        // The focus: a frame in the highlight colour around the whole field, two pixels at
        // 100 % and growing with the zoom, so it stands out on any field colour and in a
        // high-contrast theme, whose highlight is chosen to be seen.
        const int width = std::max(2, (2 * Zoom + 50) / 100);
        const QColor highlight = palette().color(QPalette::Highlight);
        painter.fillRect(QRect(area.left(), area.top(), area.width(), width), highlight);
        painter.fillRect(QRect(area.left(), area.bottom() + 1 - width, area.width(), width),
                         highlight);
        painter.fillRect(QRect(area.left(), area.top(), width, area.height()), highlight);
        painter.fillRect(QRect(area.right() + 1 - width, area.top(), width, area.height()),
                         highlight);
    }
    if (armed_) {
        // Armed for learning: a dashed frame, dark over light, seen on every field colour
        // and beside the focus frame.
        const int width = std::max(2, (2 * Zoom + 50) / 100);
        const QRectF frame =
            QRectF(area).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0);
        painter.setPen(QPen(palette().color(QPalette::Base), width));
        painter.drawRect(frame);
        QPen dashes(palette().color(QPalette::WindowText), width, Qt::DashLine);
        painter.setPen(dashes);
        painter.drawRect(frame);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(area.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine,
                     DisplayText());
}

// Shift states of mouse events hold the buttons down after the event: a press includes its
// own button, a release no longer holds the released one.

void TDragTweak::pressSteps(QMouseEvent* event, TShiftState extra) {
    const std::optional<TMouseButton> button = MouseButtonOf(event->button());
    if (!button) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A second button during a drag, and the press of a double-click after its reset, go on
    // with the edit that is open.
    if (model_)
        model_->beginEdit(field_, dragging_ || (extra & ssDouble) != 0);
    lastDragX = event->position().toPoint().x();
    dragCarry_ = 0;
    const QPoint where = QCursor::pos();
    // The pointer hides for the drag even if the press handler fails, so the release that
    // shows it again finds it hidden and puts it back at this press.
    auto hide = qScopeGuard([this, where] {
        pressPoint = where;
        if (HidePointer)
            setCursor(Qt::BlankCursor);
        dragging_ = true;
    });
    dragEnded_ = false;
    if (OnMouseDown) {
        const QPoint at = event->position().toPoint();
        OnMouseDown(this, *button, ShiftStateOf(event->modifiers(), event->buttons()) | extra,
                    at.x(), at.y());
    }
}

void TDragTweak::EndDrag() {
    if (!dragging_)
        return;
    dragging_ = false;
    dragEnded_ = true;
    setCursor(Qt::PointingHandCursor);
    if (HidePointer)
        QCursor::setPos(pressPoint);
    if (model_)
        model_->endEdit(field_);
}

bool TDragTweak::event(QEvent* event) {
    // Whatever takes the mouse or the keyboard away mid-drag (an error box, a menu, another
    // window) ends the drag: the release may never come back here.
    switch (event->type()) {
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        EndDrag();
        break;
    default:
        break;
    }
    // The owner's handlers report their own errors: none leaves them.
    return QWidget::event(event);
}

void TDragTweak::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        clickArmed_ = true;
    pressSteps(event, 0);
}

void TDragTweak::mouseDoubleClickEvent(QMouseEvent* event) {
    clickArmed_ = false;
    if (event->button() == Qt::LeftButton) {
        if (model_)
            model_->beginEdit(field_, false);
        if (OnDblClick)
            OnDblClick(this);
        if (PositionDefault <= items_.size() - 1 && AllowReset)
            step(PositionDefault);
    }
    pressSteps(event, ssDouble);
}

void TDragTweak::mouseMoveEvent(QMouseEvent* event) {
    if (dragEnded_)
        return;
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    const QPoint at = event->position().toPoint();
    // The owner sees the move before this move's step.
    if (OnMouseMove)
        OnMouseMove(this, shift, at.x(), at.y());
    if (dragEnded_ || !DragStep::Qualifies(shift))
        return;
    // A move too short for a step leaves lastDragX, so the next move adds to it.
    const DragStep::Travel travel = DragStep::Motion(at.x() - lastDragX, dragCarry_, Zoom);
    dragCarry_ = travel.carry;
    if (travel.direction == 0)
        return;
    const DragStep::Result result = DragStep::Step(Position(), static_cast<int>(items_.size()),
                                                   travel.direction, shift, AllowLoop);
    if (result.changes)
        step(result.position);
    lastDragX = at.x();
}

void TDragTweak::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<TMouseButton> button = MouseButtonOf(event->button());
    if (!button) {
        event->ignore();
        return;
    }
    if (dragEnded_) {
        // The drag was ended early: its release neither moves the pointer nor sends.
        if (event->buttons() == Qt::NoButton)
            dragEnded_ = false;
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        dragging_ = false;
        // The edit is recorded before the owner sends, so a failed send leaves it undoable.
        if (model_)
            model_->endEdit(field_);
    }
    // Shown again once no button is left down, whatever the handlers below do.
    auto show = qScopeGuard([this, event] {
        if (event->buttons() == Qt::NoButton)
            setCursor(Qt::PointingHandCursor);
    });
    const QPoint at = event->position().toPoint();
    if (*button == TMouseButton::mbLeft) {
        const bool armed = std::exchange(clickArmed_, false);
        if (armed && rect().contains(at) && OnClick)
            OnClick(this);
    }
    if (HidePointer)
        QCursor::setPos(pressPoint);
    if (OnMouseUp)
        OnMouseUp(this, *button, ShiftStateOf(event->modifiers(), event->buttons()), at.x(),
                  at.y());
}

// Key events stay unaccepted, so they go on to the window as with any other child, except the
// keys that step the value or move the focus from field to field.

void TDragTweak::keyPressEvent(QKeyEvent* event) {
    std::uint16_t key = VirtualKeyOf(event);
    if (onKeyDown)
        onKeyDown(this, key, ShiftStateOf(event->modifiers(), Qt::NoButton));
    if (onKeyPress) {
        for (QChar ch : event->text())
            onKeyPress(this, ch);
    }
    // The keypad's plus and minus step on the press, and again with each repeat while held,
    // as Up and Down do: a screen reader that takes a key's press (Orca keeps keypad plus and
    // minus for itself) then leaves no step behind on the release. With Ctrl they belong to
    // the window's zoom; an onKeyDown handler that clears the key keeps it from stepping.
    const bool ctrlOrAlt = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if ((key == KeyCode::Subtract || key == KeyCode::Add) && !ctrlOrAlt) {
        event->accept();
        KeyEdit(DragStep::KeypadStep(Position(), key == KeyCode::Add ? 1 : -1));
        return;
    }
    if (navigationKey(event))
        return;
    QWidget::keyPressEvent(event);
}

bool TDragTweak::navigationKey(QKeyEvent* event) {
    // Alt and Ctrl leave the keys to menus and shortcuts.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
        return false;
    const int count = static_cast<int>(items_.size());
    const int bigStep = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    std::optional<int> to;
    switch (event->key()) {
    case Qt::Key_Up:
        to = DragStep::KeypadStep(Position(), bigStep);
        break;
    case Qt::Key_Down:
        to = DragStep::KeypadStep(Position(), -bigStep);
        break;
    case Qt::Key_PageUp:
        to = DragStep::KeypadStep(Position(), 10);
        break;
    case Qt::Key_PageDown:
        to = DragStep::KeypadStep(Position(), -10);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count - 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (OnFocusStep)
            OnFocusStep(this, event->key() == Qt::Key_Right ? 1 : -1);
        event->accept();
        return true;
    default:
        return false;
    }
    event->accept();
    if (count > 0)
        KeyEdit(*to);
    return true;
}

void TDragTweak::keyReleaseEvent(QKeyEvent* event) {
    // X11 turns a held key's repeat into release/press pairs; only the last release counts.
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    std::uint16_t key = VirtualKeyOf(event);
    if (onKeyUp)
        onKeyUp(this, key, ShiftStateOf(event->modifiers(), Qt::NoButton));
    QWidget::keyReleaseEvent(event);
}

void TDragTweak::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (shownFocused_)
        return;
    shownFocused_ = true;
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    if (OnEnter)
        OnEnter(this);
}

void TDragTweak::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (!shownFocused_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    shownFocused_ = false;
    QFont regular = font();
    regular.setBold(false);
    regular.setItalic(false);
    regular.setUnderline(false);
    regular.setStrikeOut(false);
    setFont(regular);
    if (OnExit)
        OnExit(this);
}

void TDragTweak::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TDragTweak::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}
