/*
 * Turns pointer movement into positions in a list, keeping no state: the caller passes in the
 * position, the last X and the carry each time.
 */
#include "DragStep.h"

#include <algorithm>

namespace DragStep {

bool Qualifies(TShiftState shift) {
    const TShiftState relevant = shift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle);
    return relevant == ssLeft || relevant == (ssLeft | ssShift);
}

Result Drag(int position, int count, int x, int lastDragX, TShiftState shift, bool allowLoop) {
    return Step(position, count, x > lastDragX ? 1 : x < lastDragX ? -1 : 0, shift, allowLoop);
}

Result Step(int position, int count, int direction, TShiftState shift, bool allowLoop) {
    const int step = (shift & ssShift) ? 10 : 1;
    if (direction > 0) {
        // With 100 entries and Shift, 89 goes to 99, but 90 stays or loops to 0. To the left, 5
        // goes to -5, which the clamp makes 0.
        if (position < count - step)
            return {true, position + step};
        if (allowLoop)
            return {true, 0};
    } else if (direction < 0) {
        if (position > 0)
            return {true, position - step};
        if (allowLoop)
            return {true, count - 1};
    }
    return {false, position};
}

Travel Motion(int dx, int carried, int zoomPercent) {
    const int perStep = std::max(zoomPercent, 1);
    // A turn drops what was carried the other way.
    if ((dx > 0 && carried < 0) || (dx < 0 && carried > 0))
        carried = 0;
    const long long travelled = static_cast<long long>(dx) * 100 + carried;
    const long long distance = travelled < 0 ? -travelled : travelled;
    // Without a step the carry is returned unchanged, since the last X stays and the next dx
    // covers this distance again.
    if (dx == 0 || distance < perStep)
        return {0, carried};
    const int direction = travelled > 0 ? 1 : -1;
    // At 150 %, a dx of 2 is 200 hundredths: one step, 50 carried. At 100 %, a dx of 10 leaves
    // 900, cut to 99.
    const int carry = static_cast<int>(std::min<long long>(distance - perStep, perStep - 1));
    return {direction, direction * carry};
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
