#include "LayoutZoom.h"

#include "core/Zoom.h"

#include <QFont>
#include <QLabel>

LayoutZoom::LayoutZoom(QWidget* area, const std::vector<QWidget*>& fontsOnly)
    : area_(area), areaSize_(area->size()) {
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

void LayoutZoom::take(QWidget* widget, bool placed) {
    const QFont font = widget->font();
    bases_.push_back({widget, widget->geometry(), placed, font.pixelSize(), font.pointSizeF()});
}

void LayoutZoom::Apply(int percent) {
    percent_ = percent;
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
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // A label fits its text, whose width does not grow exactly with the font.
            label->move(Zoom::Scale(base.geometry, percent).topLeft());
            label->adjustSize();
        } else {
            widget->setGeometry(Zoom::Scale(base.geometry, percent));
        }
    }
    if (area_)
        area_->setFixedSize(Zoom::Scale(QRect(QPoint(0, 0), areaSize_), percent).size());
}
