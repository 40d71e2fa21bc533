/*
 * Turns control changes from the hardware controller into edits of the model and runs of commands.
 * Receive passes each message to the player and carries out the action it answers with. A moved
 * field opens or continues an edit, which ends when another field takes over, or through Wake or
 * Close. Fields noted for sending wait until EndPass, so the caller must call it after each batch
 * of messages.
 */
#include "ControllerSession.h"

#include "core/ParameterModel.h"
#include "core/TiableCommands.h"
#include "midi/TMyMidiEvent.h"
#include "session/Transmitter.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::uint8_t ControlChange = 0xB0;

} // namespace

ControllerSession::ControllerSession(ParameterModel& model, Transmitter& sender, Outlet outlet)
    : model_(model), sender_(sender), outlet_(std::move(outlet)) {}

void ControllerSession::SetRunner(ControllerTies::TargetKind kind, Runner run) {
    runners_[static_cast<std::size_t>(kind)] = std::move(run);
}

void ControllerSession::Run(const ControllerTies::Target& target) {
    // Calling an empty std::function would throw, so a kind without a runner is skipped.
    if (const Runner& run = runners_[static_cast<std::size_t>(target.kind)])
        run(target.index);
}

void ControllerSession::Receive(const TMyMidiEvent& event, std::int64_t nowMs) {
    // The high four bits are the message type and the low four the channel: 0xB3 is a control
    // change on channel index 3.
    if ((event.MidiMessage & 0xF0) != ControlChange)
        return;
    const auto action = player_.Feed(
        event.MidiMessage & 0x0F, event.Data1, event.Data2, nowMs,
        [this](int field) { return model_.value(field); },
        [this](int field) { return model_.itemCount(field); });
    using Kind = ControllerPlay::Action::Kind;
    switch (action.kind) {
    case Kind::Nothing:
        break;
    case Kind::Learned:
        learned_ = true;
        break;
    case Kind::MoveField: {
        // A turn still open on another field ends first, so its edit is closed before the new one
        // begins.
        if (action.endedField >= 0)
            endGesture(action.endedField);
        const int field = action.target.index;
        model_.beginEdit(field, !action.newGesture);
        model_.set(field, action.value, ChangeOrigin::User);
        if (sender_.SendsWhileMoving() &&
            std::find(moved_.begin(), moved_.end(), field) == moved_.end())
            moved_.push_back(field);
        // Each move asks again, which pushes the wake back until the knob rests.
        outlet_.wakeIn(GestureMs);
        break;
    }
    case Kind::RunCommand:
        Run(action.target);
        break;
    }
}

bool ControllerSession::EndPass() {
    // Both are emptied before anything is sent, so the next pass starts with nothing left over
    // from this one.
    const bool learned = std::exchange(learned_, false);
    const std::vector<int> moved = std::exchange(moved_, {});
    for (const int field : moved)
        sender_.Send(field);
    return learned;
}

void ControllerSession::Wake(std::int64_t nowMs) {
    const int field = player_.GestureEnded(nowMs);
    if (field >= 0)
        endGesture(field);
    else if (player_.GestureOpen())
        outlet_.wakeIn(RetryMs); // woke a little early
}

void ControllerSession::Close() {
    player_.Disarm();
    // Calls endEdit directly, as endGesture would also tell the transmitter that the turn ended.
    if (const int field = player_.EndGesture(); field >= 0)
        model_.endEdit(field);
}

void ControllerSession::endGesture(int field) {
    model_.endEdit(field);
    sender_.TurnEnded(field);
}
