/*
 * Turns a hardware controller's messages into actions for the caller to carry out: learn a tie,
 * run a command or move a field. Player::Feed serves an armed target first, then looks up the tie
 * and reads the field through the callbacks. Moves close together in time from one controller on
 * one field form a gesture, which ends after a pause, on request or when another field moves.
 */
#include "ControllerPlay.h"

#include <algorithm>
#include <cstdlib>

namespace ControllerPlay {

using ControllerTies::Mode;
using ControllerTies::TargetKind;

int AbsoluteEntry(int value, int count) {
    value = std::clamp(value, 0, 127);
    count = std::clamp(count, 1, 128);
    // Splits the 128 values evenly: with 3 entries, 42 gives 0, 43 gives 1 and 127 gives 2, the
    // last.
    return value * count / 128;
}

int RelativeSteps(int value, Mode mode) {
    value = std::clamp(value, 0, 127);
    switch (mode) {
    case Mode::Absolute:
        return 0;
    case Mode::RelativeTwosComplement:
        // 1 to 63 step up; 127 means -1 and 64 means -64.
        return value < 64 ? value : value - 128;
    case Mode::RelativeOffset64:
        return value - 64;
    }
    return 0;
}

bool PickUp::Feed(int knob, int field) {
    // Once the field differs from the entry last taken, having been changed elsewhere, the knob
    // must pick it up again.
    bool takes = held_ && *held_ == field;
    if (!takes) {
        const bool near = std::abs(knob - field) <= 1;
        // A fast turn can skip the field's entry: from 10 to 25 passes 20.
        const bool passed = lastKnob_ && (*lastKnob_ < field) != (knob < field);
        takes = near || passed;
    }
    lastKnob_ = knob;
    if (takes)
        held_ = knob;
    else
        held_.reset();
    return takes;
}

bool Gestures::Feed(int key, std::int64_t nowMs) {
    const bool begins = !key_ || *key_ != key || nowMs - last_ >= GapMs;
    key_ = key;
    last_ = nowMs;
    return begins;
}

void Player::TiesChanged() {
    controllers_.fill({});
}

Action Player::Feed(int channel, int controller, int value, std::int64_t nowMs, const Read& valueOf,
                    const Read& countOf) {
    Action action;
    if (channel < 0 || channel > 15 || controller < 0 || controller > 127)
        return action;
    const int key = keyOf(channel, controller);
    Controller& state = controllers_[std::size_t(key)];

    if (armed_) {
        action.kind = Action::Kind::Learned;
        action.target = *armed_;
        action.tie = ties_.Learn(channel, controller, *armed_);
        armed_.reset();
        // The message that teaches the tie moves nothing itself, and pick-up starts afresh.
        state = {};
        return action;
    }

    const ControllerTies::Tie* tie = ties_.Find(channel, controller);
    if (!tie)
        return action;
    action.target = tie->target;

    if (tie->target.kind != TargetKind::Field) {
        // A button sends a high value when pressed and a low one when let go; an encoder's
        // turn up is taken as a press too.
        const bool pressed = tie->mode == Mode::Absolute ? value >= 64 && state.lastValue < 64
                                                         : RelativeSteps(value, tie->mode) > 0;
        state.lastValue = value;
        if (pressed)
            action.kind = Action::Kind::RunCommand;
        return action;
    }

    const int field = tie->target.index;
    const int count = countOf(field);
    const int now = valueOf(field);
    int next = now;
    if (tie->mode == Mode::Absolute) {
        const int entry = AbsoluteEntry(value, count);
        if (state.pickUp.Feed(entry, now))
            next = entry;
    } else {
        // std::clamp needs its upper bound no lower than 0, even for an empty list.
        next = std::clamp(now + RelativeSteps(value, tie->mode), 0, std::max(count - 1, 0));
    }
    if (next == now)
        return action;

    // Feed stands first so that the key and time are recorded even when the field has changed.
    const bool begins = gestures_.Feed(key, nowMs) || gestureField_ != field;
    if (begins && gestureField_ != -1 && gestureField_ != field)
        action.endedField = gestureField_;
    gestureField_ = field;
    action.kind = Action::Kind::MoveField;
    action.value = next;
    action.newGesture = begins;
    return action;
}

int Player::GestureEnded(std::int64_t nowMs) {
    if (!gestures_.EndedBy(nowMs))
        return -1;
    return EndGesture();
}

int Player::EndGesture() {
    // Read before the reset; -1 means no gesture was open.
    const int field = gestureField_;
    gestures_.End();
    gestureField_ = -1;
    return field;
}

} // namespace ControllerPlay
