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

// The step of a move in `direction`: right when positive, left when negative, none at 0.
Result Step(int position, int count, int direction, TShiftState shift, bool allowLoop);

// How far a drag must go for a step: one step per `zoomPercent` hundredths of a pixel, so
// the same hand movement as at 100 %, times the window's zoom. A move makes one step at
// most, however far it went; what it went beyond a step (less than one step's distance) is
// carried towards the next move's step in the same direction.
struct Travel {
    int direction; // +1 right, -1 left, 0: no step yet (the drag keeps its last X)
    int carry;     // hundredths of a pixel, signed by direction, to keep for the next move
};
Travel Motion(int dx, int carried, int zoomPercent);

// Keypad plus (+1) or minus (-1): always written, the clamp keeps it in the list.
int KeypadStep(int position, int delta);

// Clamps a written position into a list of `count` entries; -1 for an empty list.
int Clamp(int value, int count);

} // namespace DragStep
