/*
 * Draws a circle that fills the widget, repainting when a colour is set.
 */
#include "TShape.h"

#include <QPainter>

TShape::TShape(QWidget* parent) : QWidget(parent), brush_(Qt::white), pen_(Qt::black) {}

void TShape::SetBrushColor(const QColor& colour) {
    if (colour == brush_)
        return;
    brush_ = colour;
    update();
}

void TShape::SetPenColor(const QColor& colour) {
    pen_ = colour;
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen_);
    painter.setBrush(brush_);
    // The half-pixel inset keeps the one-pixel outline inside: at width 16 it spans 0 to 16.
    painter.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}
