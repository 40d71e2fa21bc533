#pragma once

#include "core/ControllerPlay.h"
#include "core/ControllerTies.h"
#include "core/TiableCommands.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class ParameterModel;
class Transmitter;
struct TMyMidiEvent;

// The hardware controller over the model: its ties and their player, a turn of a knob as one
// edit of the user's that ends GapMs after the turn's last message, and the commands its
// buttons run. The time is the caller's, in milliseconds of one clock: the session asks to be
// woken through `wakeIn` and is told the time again by Wake.
class ControllerSession {
public:
    struct Outlet {
        // Call Wake `ms` from now; a later call replaces an earlier one.
        std::function<void(int ms)> wakeIn;
    };
    // Runs a tied command on the index of its target (a group's, or 0).
    using Runner = std::function<void(int index)>;

    // A moved field goes out through `sender` by its rules for a knob's turn (Continuous Fire).
    ControllerSession(ParameterModel& model, Transmitter& sender, Outlet outlet);

    ControllerPlay::Player& Player() { return player_; }
    const ControllerPlay::Player& Player() const { return player_; }

    // What runs the commands of `kind`; a command without one runs nothing.
    void SetRunner(ControllerTies::TargetKind kind, Runner run);
    void Run(const ControllerTies::Target& target);

    // One message from the controller at `nowMs`; only a control change does anything.
    void Receive(const TMyMidiEvent& event, std::int64_t nowMs);
    // Ends a pass over the messages that waited: when the transmitter sends a knob's moves,
    // each field the pass moved is sent once, with the value it has now (a flood moves a field many
    // times in one pass). Returns whether the pass learned a tie.
    bool EndPass();
    // Ends the turn that has ended by `nowMs`, or asks to be woken again while one is open.
    void Wake(std::int64_t nowMs);
    // Disarms, and ends a turn still open as an edit without sending it (the window closes).
    void Close();

    static constexpr int GestureMs = int(ControllerPlay::Gestures::GapMs);
    // How soon a wake that came a little early tries again.
    static constexpr int RetryMs = 5;

private:
    void endGesture(int field);

    ParameterModel& model_;
    Transmitter& sender_;
    Outlet outlet_;
    ControllerPlay::Player player_;
    std::array<Runner, TiableCommands::Table.size()> runners_{};
    std::vector<int> moved_; // the fields this pass moved, each once
    bool learned_ = false;
};
