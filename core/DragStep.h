#pragma once

#include "core/ShiftState.h"

// The stepping rules of the drag-value field, apart from any widget.
namespace DragStep {

// The position a drag event leads to, or `position` itself when nothing changes.
// `position` may be -1 (caption not in the list). The result is what to write into
// Position (which clamps); `changes` is false when nothing is to be written.
struct Result {
    bool changes;
    int position;
};

// Whether a move event with this shift state steps at all: exactly left, or left + Shift.
bool Qualifies(TShiftState shift);

Result Drag(int position, int count, int x, int lastDragX, TShiftState shift, bool allowLoop);

// Keypad plus (+1) or minus (-1): always written, the clamp keeps it in the list.
int KeypadStep(int position, int delta);

// Clamps a written position into a list of `count` entries; -1 for an empty list.
int Clamp(int value, int count);

} // namespace DragStep
