#pragma once

#include "core/OutputPacer.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class QTimer;
class TMidiOutput;

// Where the program's short messages go out: straight to the port, or, with the limit on,
// paced to a DIN cable's speed (see OutputPacer). What waits goes out from a timer on the
// thread that owns this object; the timer runs only while something waits.
class PacedOutput : public QObject {
    Q_OBJECT
public:
    // Sees every message as it is handed to the port, on the owner's thread.
    using Tap = std::function<void(const std::uint8_t* bytes, std::size_t count)>;
    using Clock = std::chrono::steady_clock;

    explicit PacedOutput(TMidiOutput& output, QObject* parent = nullptr);

    // Turning the limit off sends what waits at once.
    void SetLimited(bool limited);
    bool Limited() const { return pacer_.Paced(); }

    // Sends the message now, or queues it. Raises what TMidiOutput::PutShort raises for the
    // messages that go out now; while the port is closed it raises at once, limit or not.
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Sends everything waiting now, past the limit (before the port closes). A failed send
    // is passed over and the rest still go.
    void Flush();
    bool Waiting() const { return pacer_.Waiting(); }

    // Null removes the tap; with none the only cost is the check.
    void SetTap(Tap tap) { tap_ = std::move(tap); }
    // Told the error of a send the timer made; whatever waited is then dropped.
    std::function<void(const std::exception&)> OnError;

private:
    OutputPacer::Time now() const;
    // One message to the port, and to the tap once the port took it.
    void put(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Sends what the pacer lets go now; a failed send goes to OnError, and false.
    bool sendWhatIsDue();
    void sendDue();
    void schedule();
    void onTimer();

    TMidiOutput& output_;
    OutputPacer pacer_;
    QTimer* timer_;
    Clock::time_point start_ = Clock::now();
    std::vector<OutputPacer::Message> due_;
    Tap tap_;
};
