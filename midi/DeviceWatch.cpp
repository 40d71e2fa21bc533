/*
 * Decides when the device lists are worth reading again and calls changed_ for it. Reports and
 * timer ticks both end in look(), which also settles anew whether the timer should run, since a
 * server may have come or gone meanwhile.
 */
#include "DeviceWatch.h"

#include "core/DeviceLink.h"

#include <QEvent>
#include <QMetaObject>
#include <QVariant>

DeviceWatch::DeviceWatch(IMidiSystem& system, std::function<void()> changed, QObject* window)
    : system_(system), changed_(std::move(changed)), window_(window) {
    polls_ = !system_.watchPorts([this] { report(); });
    timer_.setInterval(PollMs);
    connect(&timer_, &QTimer::timeout, this, [this] { look(); });
    // Without a window shown_ stays false, so the timer never starts and only reports lead to a
    // look.
    if (window_) {
        window_->installEventFilter(this);
        shown_ = window_->isWidgetType() && window_->property("visible").toBool();
        updatePolling();
    }
}

DeviceWatch::~DeviceWatch() {
    // Once this returns the system calls report() no more; notices already posted die with
    // this object.
    if (!polls_)
        system_.watchPorts(nullptr);
    if (window_)
        window_->removeEventFilter(this);
}

bool DeviceWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            // A reporting system's notices are handled while hidden too, so there only the timer
            // needs settling.
            if (polls_)
                look(); // what changed while hidden
            else
                updatePolling();
        } else if (event->type() == QEvent::Hide) {
            shown_ = false;
            timer_.stop();
        }
    }
    return false;
}

void DeviceWatch::look() {
    changed_();
    updatePolling();
}

void DeviceWatch::updatePolling() {
    const bool away = !polls_ && !system_.reachable();
    if (!shown_ || (!polls_ && !away)) {
        timer_.stop();
        return;
    }
    const int interval = polls_ ? PollMs : DeviceLink::NoServerLookMs;
    // Starting a running timer again would put off its next look, so that is done only for a new
    // interval.
    if (!timer_.isActive() || timer_.interval() != interval)
        timer_.start(interval);
}

void DeviceWatch::report() {
    if (!pending_.exchange(true, std::memory_order_acq_rel))
        QMetaObject::invokeMethod(this, &DeviceWatch::handle, Qt::QueuedConnection);
}

void DeviceWatch::handle() {
    // Cleared first: a report that comes while the lists are read posts a new notice.
    pending_.store(false, std::memory_order_release);
    look();
}
