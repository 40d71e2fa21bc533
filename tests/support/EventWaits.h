#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

// Runs the calling thread's events until done() holds or the time runs out; false when it ran
// out. The thread naps a millisecond between rounds, so that other threads (a JACK client's)
// get on meanwhile.
inline bool HandleEventsUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the calling thread's events for `time`.
inline void HandleEventsFor(std::chrono::milliseconds time) {
    HandleEventsUntil([] { return false; }, time);
}
