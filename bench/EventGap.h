#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// The longest gap in the window's event handling while it runs: a timer that wants to fire
// every millisecond, and the most time that passed between two of its firings.
class EventGap {
public:
    EventGap() {
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, sinceLast_.nsecsElapsed());
            sinceLast_.restart();
        });
    }
    void Start() {
        sinceLast_.start();
        tick_.start();
    }
    void Stop() { tick_.stop(); }
    double LongestMs() const { return static_cast<double>(longest_) / 1e6; }

private:
    QTimer tick_;
    QElapsedTimer sinceLast_;
    qint64 longest_ = 0;
};
