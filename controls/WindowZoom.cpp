#include "WindowZoom.h"

#include "core/Zoom.h"

#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

WindowZoom::WindowZoom(QWidget* window, QWidget* area, QWidget* menuBar,
                       const std::vector<QWidget*>& fontsOnly)
    : window_(window), zoom_(area, fontsOnly),
      actualSize_(area->width(), area->height() + menuBar->sizeHint().height()) {}

int WindowZoom::Largest() const {
    const QScreen* screen = window_ ? window_->screen() : nullptr;
    if (!screen || actualSize_.isEmpty())
        return Zoom::Maximum;
    // Before the first show the frame is not known: the usual title bar and border stand in.
    // Inside another window the frame the system reports holds that window's free space too.
    const QSize usual(8, 27);
    const QSize frame = insideAnother_
                            ? usual
                            : (window_->frameGeometry().size() - window_->size()).expandedTo(usual);
    return Zoom::Largest(actualSize_, frame, screen->availableGeometry().size());
}

void WindowZoom::Apply(int percent) {
    zoom_.Apply(percent);
    if (!window_)
        return;
    // The window takes its new size now, not at the next pass of the event loop.
    window_->layout()->activate();
    if (!window_->isVisible() || insideAnother_)
        return;
    // A window that grew past the screen's right or bottom edge moves back onto it, as far as
    // its top left corner allows.
    if (const QScreen* screen = window_->screen()) {
        // The new size is the layout's fixed size already; the window system may report the
        // window's own geometry only later.
        const QRect available = screen->availableGeometry();
        const QRect frame(window_->frameGeometry().topLeft(), window_->minimumSize() +
                                                                  window_->frameGeometry().size() -
                                                                  window_->size());
        const int x = std::max(available.left(),
                               std::min(frame.left(), available.right() + 1 - frame.width()));
        const int y = std::max(available.top(),
                               std::min(frame.top(), available.bottom() + 1 - frame.height()));
        window_->move(x, y);
    }
}
