#include "LayoutZoom.h"

#include "core/Zoom.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QProxyStyle>
#include <QToolTip>

#include <algorithm>
#include <map>

namespace {
// The room a text keeps from its container's edges, where a group's frame line is drawn (as
// thin at every zoom), and the least gap between two texts on one line once one had to move,
// at 100 %.
constexpr int EdgeRoom = 1;
constexpr int TextGap = 4;
} // namespace

// The application's style with the boxes of check boxes and radio buttons, and the space
// after them, scaled for the zoom; the style draws the box and its tick to fit that size. A
// box is never higher than its control, whose height the layout gives: a control lower than
// the style's box shows a smaller box, whole, rather than a cut one.
class LayoutZoom::IndicatorStyle : public QProxyStyle {
public:
    int percent = 100;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return widget ? std::min(Zoom::Scale(base, percent), widget->height())
                          : Zoom::Scale(base, percent);
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return Zoom::Scale(base, percent);
        default:
            return base;
        }
    }
};

// Watches the zoomed window for new children, and each new child until it is polished or
// shown as a window: at its first polish a window built later (the library, the monitor, a
// question) has its flags and its controls, and it has not been sized or placed for showing
// yet. A child that becomes a window only later is taken up when it is shown.
class LayoutZoom::WindowWatch : public QObject {
public:
    WindowWatch(LayoutZoom& zoom, QWidget* window) : zoom_(zoom), window_(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            if (event->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType())
                    child->installEventFilter(this);
            }
        } else if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() &&
                (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)) {
                watched->removeEventFilter(this);
                zoom_.Follow(widget);
            }
        }
        return false;
    }

private:
    LayoutZoom& zoom_;
    QWidget* window_;
};

LayoutZoom::LayoutZoom(QWidget* area, const std::vector<QWidget*>& fontsOnly)
    : indicators_(std::make_unique<IndicatorStyle>()), area_(area), areaSize_(area->size()) {
    hintBase_ = QToolTip::font();
    take(area, false);
    for (QWidget* widget : area->findChildren<QWidget*>()) {
        // The drop-down lists and menus of the controls are windows of their own, laid out
        // by their controls.
        if (widget->window() == area->window())
            take(widget, true);
    }
    for (QWidget* widget : fontsOnly)
        take(widget, false);
    watch_ = std::make_unique<WindowWatch>(*this, area->window());
}

LayoutZoom::~LayoutZoom() {
    // The hints are the application's: the next window starts from them at 100 %.
    QToolTip::setFont(hintBase_);
    // The check boxes go back to the application's style before this one goes.
    for (const Base& base : bases_)
        if (base.widget && base.widget->style() == indicators_.get())
            base.widget->setStyle(nullptr);
}

void LayoutZoom::take(QWidget* widget, bool placed) {
    if (qobject_cast<QCheckBox*>(widget)) {
        widget->setStyle(indicators_.get());
    }
    const QFont font = widget->font();
    bases_.push_back({widget, widget->geometry(), placed, font.pixelSize(), font.pointSizeF()});
}

void LayoutZoom::setFontSize(QWidget* widget, const Base& base, int percent) {
    QFont font = widget->font(); // keeps the style of the moment, as a focused field's bold
    if (base.pixelSize > 0)
        font.setPixelSize(std::max(1, Zoom::Scale(base.pixelSize, percent)));
    else if (base.pointSize > 0)
        font.setPointSizeF(Zoom::Scale(base.pointSize, percent));
    widget->setFont(font);
}

void LayoutZoom::Follow(QWidget* window) {
    for (const Base& base : windows_)
        if (base.widget == window)
            return;
    const QFont font = window->font();
    windows_.push_back({window, window->geometry(), false, font.pixelSize(), font.pointSizeF()});
    if (percent_ != Zoom::Actual) {
        setFontSize(window, windows_.back(), percent_);
        window->resize(Zoom::Scale(QRect(QPoint(0, 0), window->size()), percent_).size());
    }
}

void LayoutZoom::Apply(int percent) {
    const int before = percent_;
    percent_ = percent;
    indicators_->percent = percent;
    QFont hint = hintBase_;
    if (hint.pixelSize() > 0)
        hint.setPixelSize(std::max(1, Zoom::Scale(hint.pixelSize(), percent)));
    else if (hint.pointSizeF() > 0)
        hint.setPointSizeF(Zoom::Scale(hint.pointSizeF(), percent));
    QToolTip::setFont(hint);
    // A window that follows keeps the size its user gave it, in proportion.
    for (const Base& base : windows_) {
        QWidget* window = base.widget;
        if (!window)
            continue;
        setFontSize(window, base, percent);
        if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            window->resize(window->width() * percent / before, window->height() * percent / before);
    }
    // Parents before children, as they were taken: a parent's new font reaches its children
    // first, and then each child's own size is set over it.
    for (const Base& base : bases_) {
        QWidget* widget = base.widget;
        if (!widget)
            continue;
        setFontSize(widget, base, percent);
        if (!base.placed)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap()) {
            // A label fits its text, whose width does not grow exactly with the font. A
            // wrapping label (a status line) keeps its box, its text changing within it.
            label->move(Zoom::Scale(base.geometry, percent).topLeft());
            label->adjustSize();
        } else if (qobject_cast<QCheckBox*>(widget)) {
            // The text's width does not grow exactly with the font either: the box grows to
            // hold it, rounded up, its place and height as the layout's.
            // (Its height first: the style's box follows it, and the text's room with it.)
            QRect geometry = Zoom::Scale(base.geometry, percent);
            widget->setGeometry(geometry);
            geometry.setWidth(std::max(Zoom::ScaleUp(base.geometry.width(), percent),
                                       widget->sizeHint().width()));
            widget->setGeometry(geometry);
        } else {
            widget->setGeometry(Zoom::Scale(base.geometry, percent));
        }
    }
    if (area_)
        area_->setFixedSize(Zoom::Scale(QRect(QPoint(0, 0), areaSize_), percent).size());
    keepTextsInside(percent);
}

void LayoutZoom::keepTextsInside(int percent) {
    // The texts as wide as the font in use draws them; a font wider than the layout's (another
    // family, another platform's metrics) can take a text at a group's right edge past it.
    std::map<QWidget*, std::vector<QWidget*>> byContainer;
    for (const Base& base : bases_) {
        QWidget* widget = base.widget;
        if (!widget || !base.placed || !widget->parentWidget())
            continue;
        const auto* label = qobject_cast<QLabel*>(widget);
        if ((label && !label->wordWrap()) || qobject_cast<QCheckBox*>(widget))
            byContainer[widget->parentWidget()].push_back(widget);
    }
    for (const auto& [container, texts] : byContainer) {
        std::vector<QRect> boxes;
        boxes.reserve(texts.size());
        for (const QWidget* text : texts)
            boxes.push_back(text->geometry());
        const std::vector<int> lefts = Zoom::KeepInside(
            boxes, EdgeRoom, container->width() - EdgeRoom, Zoom::Scale(TextGap, percent));
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (lefts[i] != boxes[i].left())
                texts[i]->move(lefts[i], boxes[i].top());
    }
}
