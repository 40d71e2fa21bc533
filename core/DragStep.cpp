#include "DragStep.h"

namespace DragStep {

bool Qualifies(TShiftState shift) {
    const TShiftState relevant = shift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle);
    return relevant == ssLeft || relevant == (ssLeft | ssShift);
}

Result Drag(int position, int count, int x, int lastDragX, TShiftState shift, bool allowLoop) {
    const int step = (shift & ssShift) ? 10 : 1;
    if (x > lastDragX) {
        if (position < count - step)
            return {true, position + step};
        if (allowLoop)
            return {true, 0};
    } else if (x < lastDragX) {
        if (position > 0)
            return {true, position - step};
        if (allowLoop)
            return {true, count - 1};
    }
    return {false, position};
}

int KeypadStep(int position, int delta) {
    return position + delta;
}

int Clamp(int value, int count) {
    if (count <= 0)
        return -1;
    if (value < 0)
        return 0;
    if (value >= count)
        return count - 1;
    return value;
}

} // namespace DragStep
