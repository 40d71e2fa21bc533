#pragma once

#include "core/ControllerTies.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// How a hardware controller's messages move the fields: the scaling of a knob's position,
// the steps of an endless encoder, the pick-up of a knob that stands elsewhere than its
// field, and the grouping of one turn of a knob into one undoable edit. Time is the caller's,
// in milliseconds: nothing here reads a clock.
namespace ControllerPlay {

// The entry a position 0 to 127 points at in a list of `count` entries (1 to 128): the range
// cut into `count` equal spans, so that 0 is always the first entry and 127 the last.
int AbsoluteEntry(int value, int count);

// The steps an encoder's value means in a relative mode: 0 for none, positive up. Absolute
// mode has no steps.
int RelativeSteps(int value, ControllerTies::Mode mode);

// A knob takes its field over only once it reaches the field's value: when it stands at the
// value or next to it, or has passed it since its last message. It then holds the field for
// as long as nothing else moves the field; a field moved otherwise is picked up anew.
class PickUp {
public:
    // The knob now points at entry `knob`, the field holds `field`: whether the knob moves the
    // field to `knob`.
    bool Feed(int knob, int field);

private:
    std::optional<int> lastKnob_;
    std::optional<int> held_; // what the field holds since the knob last moved it
};

// One turn of a controller is one gesture: messages of the same controller less than GapMs
// apart.
class Gestures {
public:
    static constexpr std::int64_t GapMs = 500;
    // A message of controller `key` at `nowMs`: whether it begins a new gesture.
    bool Feed(int key, std::int64_t nowMs);
    // Whether a gesture is open and its last message is GapMs or more before `nowMs`.
    bool EndedBy(std::int64_t nowMs) const { return key_ && nowMs - last_ >= GapMs; }
    bool Open() const { return key_.has_value(); }
    void End() { key_.reset(); }

private:
    std::optional<int> key_;
    std::int64_t last_ = 0;
};

// What one control change from the controller asks for.
struct Action {
    enum class Kind {
        Nothing,    // untied, or no change (a knob not picked up, an encoder at an end)
        Learned,    // tied to what was armed; Tie is its index in the map
        MoveField,  // Target's field to Value
        RunCommand, // Target's command (a button's press)
    };
    Kind kind = Kind::Nothing;
    ControllerTies::Target target;
    int value = 0;
    int tie = -1;
    // MoveField: the move begins a new undoable edit.
    bool newGesture = false;
    // The field of a gesture this message ended (another controller's turn began), or -1.
    int endedField = -1;
};

// The ties, what is armed for learning, and the state of every tied controller.
class Player {
public:
    using Read = std::function<int(int field)>;

    ControllerTies::TieMap& Ties() { return ties_; }
    const ControllerTies::TieMap& Ties() const { return ties_; }
    // Resets the state of every controller (the ties were replaced or edited).
    void TiesChanged();

    // The next control change ties its controller to `target`.
    void Arm(ControllerTies::Target target) { armed_ = target; }
    void Disarm() { armed_.reset(); }
    std::optional<ControllerTies::Target> Armed() const { return armed_; }

    // A control change on `channel` (0 to 15) at `nowMs`. `valueOf` and `countOf` read a
    // field's value and the length of its list.
    Action Feed(int channel, int controller, int value, std::int64_t nowMs, const Read& valueOf,
                const Read& countOf);
    // The field of the gesture that has ended by `nowMs`, which is then closed; -1 for none.
    int GestureEnded(std::int64_t nowMs);
    bool GestureOpen() const { return gestureField_ >= 0; }
    // The field of the gesture open, closed now (something else began an edit); -1 for none.
    int EndGesture();

private:
    struct Controller {
        PickUp pickUp;
        int lastValue = -1;
    };
    static int keyOf(int channel, int controller) { return channel * 128 + controller; }

    ControllerTies::TieMap ties_;
    std::optional<ControllerTies::Target> armed_;
    std::array<Controller, 16 * 128> controllers_{};
    Gestures gestures_;
    int gestureField_ = -1;
};

} // namespace ControllerPlay
