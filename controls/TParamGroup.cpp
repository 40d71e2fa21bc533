#include "TParamGroup.h"

#include "controls/TDragTweak.h"

#include <QMouseEvent>

TParamGroup::TParamGroup(const ParameterMap::GroupDef& def, QWidget* parent)
    : QGroupBox(def.captionText(), parent), Tag(def.tag), def_(&def) {
    setObjectName(def.nameText());
}

void TParamGroup::mousePressEvent(QMouseEvent* event) {
    // Every press inside the box reaches here but those a field takes itself: its frame, its
    // free space, and its labels, which pass their presses on. A right-click on a label thus
    // makes this group current before its menu opens.
    if (OnMouseDown) {
        // Buttons without a name of ours count as the left one.
        const TMouseButton button = MouseButtonOf(event->button()).value_or(TMouseButton::mbLeft);
        const QPoint p = event->position().toPoint();
        OnMouseDown(this, button, ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
    }
    QGroupBox::mousePressEvent(event);
}
