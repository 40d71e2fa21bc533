#pragma once

#include "MidiBackend.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>

// Tells the user-interface thread when MIDI devices may have come or gone. A system that
// reports its changes (JACK) is listened to: its report, on whatever thread it comes, only
// posts a notice, and one notice stands for any number of reports. Other systems (ALSA,
// CoreMIDI, WinMM) are looked at every PollMs while `window` is shown, and not at all while
// it is hidden; a reporting system that cannot be reached (no JACK server runs yet, or its
// server went away) is looked at every DeviceLink::NoServerLookMs meanwhile, so that a server
// started later is found without the user.
class DeviceWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 2000;

    DeviceWatch(IMidiSystem& system, std::function<void()> changed, QObject* window);
    ~DeviceWatch() override;
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // True for a system that does not report its changes.
    bool Polls() const { return polls_; }
    bool Polling() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(); // any thread
    void handle();
    void look();
    // Polls while the window is shown and the system does not report, or cannot now.
    void updatePolling();

    IMidiSystem& system_;
    std::function<void()> changed_;
    QObject* window_;
    QTimer timer_;
    bool polls_ = false;
    bool shown_ = false;
    std::atomic<bool> pending_{false};
};
