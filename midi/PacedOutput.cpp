#include "PacedOutput.h"

#include "TMidiOutput.h"

#include <QTimer>

#include <algorithm>
#include <utility>

PacedOutput::PacedOutput(TMidiOutput& output, QObject* parent)
    : QObject(parent), output_(output), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &PacedOutput::onTimer);
}

OutputPacer::Time PacedOutput::now() const {
    return std::chrono::duration_cast<OutputPacer::Time>(Clock::now() - start_);
}

void PacedOutput::SetLimited(bool limited) {
    pacer_.SetPaced(limited);
    if (limited)
        return;
    timer_->stop();
    sendWhatIsDue(); // all of it, now that nothing is paced
}

bool PacedOutput::sendWhatIsDue() {
    due_.clear();
    pacer_.Take(now(), due_);
    try {
        sendDue();
    } catch (const std::exception& e) {
        if (OnError)
            OnError(e);
        return false;
    }
    return true;
}

void PacedOutput::put(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    output_.PutShort(status, data1, data2);
    if (tap_) {
        const std::uint8_t bytes[3] = {status, data1, data2};
        tap_(bytes, sizeof bytes);
    }
}

void PacedOutput::sendDue() {
    // Taken out first: a failed send must leave nothing of this batch for the next one.
    const std::vector<OutputPacer::Message> batch = std::move(due_);
    due_.clear();
    for (const auto& m : batch) {
        try {
            put(m.status, m.data1, m.data2);
        } catch (...) {
            pacer_.Clear();
            throw;
        }
    }
}

void PacedOutput::Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    if (!pacer_.Paced()) {
        put(status, data1, data2);
        return;
    }
    // Queued messages are only sent later: a port that takes nothing says so now.
    if (!output_.IsOpen())
        output_.PutShort(status, data1, data2);
    due_.clear();
    pacer_.Offer({status, data1, data2}, now(), due_);
    sendDue();
    schedule();
}

void PacedOutput::schedule() {
    const auto next = pacer_.NextDue();
    if (!next) {
        timer_->stop();
        return;
    }
    // Rounded up, so that the timer never fires before the wire is free.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now());
    timer_->start(std::max<int>(0, static_cast<int>(wait.count())));
}

void PacedOutput::onTimer() {
    if (sendWhatIsDue())
        schedule();
}

void PacedOutput::Flush() {
    timer_->stop();
    const bool limited = pacer_.Paced();
    pacer_.SetPaced(false);
    due_.clear();
    pacer_.Take(now(), due_);
    pacer_.SetPaced(limited);
    for (const auto& m : std::exchange(due_, {})) {
        try {
            output_.PutShort(m.status, m.data1, m.data2);
        } catch (const std::exception&) {
            continue; // the port is going; nothing more can be done for this message
        }
        if (tap_) {
            const std::uint8_t bytes[3] = {m.status, m.data1, m.data2};
            tap_(bytes, sizeof bytes);
        }
    }
}
