#include "LayoutZoom.h"

#include "core/Zoom.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QProxyStyle>

// The application's style with the boxes of check boxes and radio buttons, and the space
// after them, scaled for the zoom; the style draws the box and its tick to fit that size.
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
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return Zoom::Scale(base, percent);
        default:
            return base;
        }
    }
};

LayoutZoom::LayoutZoom(QWidget* area, const std::vector<QWidget*>& fontsOnly)
    : indicators_(std::make_unique<IndicatorStyle>()), area_(area), areaSize_(area->size()) {
    take(area, false);
    for (QWidget* widget : area->findChildren<QWidget*>()) {
        // The drop-down lists and menus of the controls are windows of their own, laid out
        // by their controls.
        if (widget->window() == area->window())
            take(widget, true);
    }
    for (QWidget* widget : fontsOnly)
        take(widget, false);
}

LayoutZoom::~LayoutZoom() {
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

void LayoutZoom::Apply(int percent) {
    percent_ = percent;
    indicators_->percent = percent;
    // Parents before children, as they were taken: a parent's new font reaches its children
    // first, and then each child's own size is set over it.
    for (const Base& base : bases_) {
        QWidget* widget = base.widget;
        if (!widget)
            continue;
        QFont font = widget->font(); // keeps the style of the moment, as a focused field's bold
        if (base.pixelSize > 0)
            font.setPixelSize(std::max(1, Zoom::Scale(base.pixelSize, percent)));
        else if (base.pointSize > 0)
            font.setPointSizeF(Zoom::Scale(base.pointSize, percent));
        widget->setFont(font);
        if (!base.placed)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap()) {
            // A label fits its text, whose width does not grow exactly with the font. A
            // wrapping label (a status line) keeps its box, its text changing within it.
            label->move(Zoom::Scale(base.geometry, percent).topLeft());
            label->adjustSize();
        } else {
            widget->setGeometry(Zoom::Scale(base.geometry, percent));
        }
    }
    if (area_)
        area_->setFixedSize(Zoom::Scale(QRect(QPoint(0, 0), areaSize_), percent).size());
}
