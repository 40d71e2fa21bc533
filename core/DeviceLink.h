#pragma once

#include <QString>

// One port kept on a device chosen by name: which device that is, what state the port is in
// (connected, or why not), and what to do next, decided from what the MIDI system shows now.
// It decides only; its owner looks at the system, opens and closes the port and runs the
// timer. The program's own port (for other programs to connect to) is chosen like a device,
// "listed" wherever the system offers one.
class DeviceLink {
public:
    enum class State {
        NoneChosen,
        Connected,
        NoServer,  // the system cannot be reached (its server is not running)
        NotListed, // the system runs, the device is not among its ports
        Refused,   // listed, but it would not connect: tried again after RetryMs
        GaveUp,    // refused RetryLimit times in a row: tried again at the next change reported
    };
    enum class Action { None, Open, Close };

    // What the system and the port show now.
    struct Seen {
        bool reachable; // the system can be asked (its server runs)
        bool listed;    // the device chosen is listed now
        bool onIt;      // the port is open on that device, on a connection that still works
    };

    // A listed device that cannot be connected yet (its port may be announced before it
    // accepts connections) is tried again every RetryMs, up to RetryLimit times in a row.
    static constexpr int RetryMs = 250;
    static constexpr int RetryLimit = 40;
    // How often a system whose server has gone is looked for, so that a server started again
    // is joined within a second.
    static constexpr int NoServerLookMs = 500;
    // A send through a connection whose server has gone looks for a server first, at most
    // this often, so that an edit made as the server comes back goes out, while edits made
    // with no server do not each wait for a look.
    static constexpr int SendLookMs = 100;

    // A new choice (empty for none); the tries start afresh.
    void Choose(const QString& name);
    // The device under the name it is listed by now (the same device under new numbers).
    void Rename(const QString& name) { choice_ = name; }
    const QString& Choice() const { return choice_; }

    // What to do now. Open is to be followed by Opened. A connection whose server has gone is
    // left as it is: a send through it says so.
    Action Look(const Seen& seen);
    void Opened(bool connected);

    State state() const { return state_; }
    bool Connected() const { return state_ == State::Connected; }
    // After a refused connection, while tries are left: when to try again.
    bool WantsRetry() const { return state_ == State::Refused; }

private:
    QString choice_;
    State state_ = State::NoneChosen;
    int refusals_ = 0; // in a row
};
