#pragma once

#include "jack/StandInInstrument.h"
#include "support/EventWaits.h"

// Which of the stand-in's ports a wait is about: "in" (what the program sends reaches it) or
// "out" (what it sends reaches the program).
enum class StandInPorts { In, Out, Both };

// Runs the calling thread's events until the stand-in has run three cycles with `ports`
// connected, counted from now. A new connection takes effect in the server's graph a cycle or
// two after it was made; what goes out before then is lost, as it would be for a user who
// played within milliseconds of choosing the device. False when that never happened.
[[nodiscard]] inline bool WaitUntilConnected(const StandInInstrument& instrument,
                                             StandInPorts ports) {
    const long connectedAt = instrument.Cycles();
    return HandleEventsUntil([&] {
        switch (ports) {
        case StandInPorts::In:
            return instrument.InConnectedForCycles(3, connectedAt);
        case StandInPorts::Out:
            return instrument.OutConnectedForCycles(3, connectedAt);
        case StandInPorts::Both:
            break;
        }
        return instrument.ConnectedForCycles(3, connectedAt);
    });
}
