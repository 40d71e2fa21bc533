#pragma once

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPoint>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

// Mouse events sent straight to a widget, each with the button that changed, the buttons held
// after it and the modifiers given, as the platform reports them. A press holds its own button;
// a release no longer holds the released one.
namespace Mouse {

inline void Send(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button,
                 Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, local, widget->mapTo(widget->window(), local),
                      widget->mapToGlobal(local), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* widget, Qt::MouseButton button, QPoint local,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButtons held = {}) {
    Send(widget, QEvent::MouseButtonPress, local, button, held | button, modifiers);
}

inline void Release(QWidget* widget, Qt::MouseButton button, QPoint local,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButtons held = {}) {
    Send(widget, QEvent::MouseButtonRelease, local, button, held, modifiers);
}

// A move with `held` down, the pointer staying where it was.
inline void Move(QWidget* widget, QPoint local, Qt::MouseButtons held,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Send(widget, QEvent::MouseMove, local, Qt::NoButton, held, modifiers);
}

// A move with `held` down during a drag: the pointer goes to `local` first.
inline void DragTo(QWidget* widget, QPoint local, Qt::MouseButtons held = Qt::LeftButton,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QCursor::setPos(widget->mapToGlobal(local));
    Move(widget, local, held, modifiers);
}

// A left-button drag: the pointer put on `from`, a press there, `steps` moves of `stride`
// with the button held (`afterMove` runs after each), and the release after the last move.
// The press and the release go through QTest, which keeps its own record of the buttons.
inline void DragSteps(QWidget* widget, QPoint from, QPoint stride, int steps,
                      const std::function<void()>& afterMove = {}) {
    QCursor::setPos(widget->mapToGlobal(from));
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i) {
        Move(widget, from + stride * i, Qt::LeftButton);
        if (afterMove)
            afterMove();
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, from + stride * steps);
}

// The handle of a horizontal slider, where the style draws it.
inline QRect SliderHandle(const QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.subControls = QStyle::SC_All;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                           slider);
}

// A drag of a horizontal slider's handle from where it stands through each of `values`, and the
// release at the last (`afterMove` runs after each move).
inline void DragSlider(QSlider* slider, const std::vector<int>& values,
                       const std::function<void()>& afterMove = {}) {
    const QRect handle = SliderHandle(slider);
    const int span = slider->width() - handle.width();
    const auto pixel = [&](int value) {
        return QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
    };
    const QPoint from = handle.center();
    const int start = slider->value();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
    QPoint at = from;
    for (const int value : values) {
        at = from + QPoint(pixel(value) - pixel(start), 0);
        Move(slider, at, Qt::LeftButton);
        if (afterMove)
            afterMove();
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace Mouse
