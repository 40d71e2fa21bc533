#pragma once

#include "core/ParameterMap.h"
#include "core/ShiftState.h"

#include <QGroupBox>

#include <functional>
#include <vector>

class TDragTweak;

// One group box of parameter fields: an EA-1 part, or an ER-1 voice or section.
class TParamGroup : public QGroupBox {
    Q_OBJECT
public:
    using MouseEvent = std::function<void(TParamGroup* sender, TMouseButton button,
                                          TShiftState shift, int x, int y)>;

    TParamGroup(const ParameterMap::GroupDef& def, QWidget* parent);

    const ParameterMap::GroupDef& Def() const { return *def_; }
    int Tag = 0;
    // The fields in child order: every walk over the group visits them in this order.
    std::vector<TDragTweak*> Fields;
    // Raised for a press anywhere inside the box that no field takes: its frame, the free
    // space between fields, a label.
    MouseEvent OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    const ParameterMap::GroupDef* def_;
};
