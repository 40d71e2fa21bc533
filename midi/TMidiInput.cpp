/*
 * Moves messages from an input port to the owner through a bounded queue. The backend calls
 * receive(), which stamps and queues an event and posts a notice; handleNotice() then runs from
 * this object's event loop and tells the owner, who collects events with GetMidiEvent(). Nothing
 * is queued until a port is open and Start() has been called, and Close() undoes both. Lost
 * messages are counted, then reported through OnOverflow and in LostBefore of the next event
 * queued.
 */
#include "TMidiInput.h"

#include "ListedDevices.h"
#include "core/Errors.h"

#include <QMetaObject>

#include <limits>

namespace {
constexpr unsigned char TimingClock = 0xF8;
constexpr unsigned char ActiveSensing = 0xFE;
constexpr unsigned char SysexStart = 0xF0;
} // namespace

TMidiInput::TMidiInput(std::unique_ptr<IMidiInBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    backend_->setLossHandler([this](std::size_t n) { lose(n); });
    Relist();
    // The port refers to device 0 from the start; a machine without inputs has no name.
    if (numDevs_ > 0)
        productName_ = names_.front();
}

// deviceId_ is left alone, so it may lie past the end of a list that has shrunk; Open() then does
// nothing.
void TMidiInput::Relist() {
    names_ = ListedDevices(*backend_);
    numDevs_ = static_cast<int>(names_.size());
}

TMidiInput::~TMidiInput() {
    Close();
}

void TMidiInput::SetDeviceID(int id) {
    if (open_)
        throw EMidiInputError(MidiText::ChangeWhileOpen);
    // An id of -1 becomes 65535 here and fails the range check below.
    const auto device = static_cast<std::uint16_t>(id);
    if (device >= numDevs_)
        throw EMidiInputError(MidiText::InvalidDeviceId);
    deviceId_ = device;
    productName_ = QString::fromStdString(backend_->portName(device));
}

template <class Opening> bool TMidiInput::openWith(const Opening& opening) {
    // The queue and counters must be ready before the port opens, since receive() may be called
    // from that moment. A Capacity below 1 counts as 1.
    queue_ = std::make_unique<Queue>(static_cast<std::size_t>(Capacity > 0 ? Capacity : 1));
    dropped_ = 0;
    lostSinceQueued_ = 0;
    clockSeconds_ = 0.0;
    overflowPending_ = false;
    open_ = opening([this](double t, const unsigned char* b, std::size_t n) { receive(t, b, n); });
    if (!open_)
        queue_.reset();
    return open_;
}

void TMidiInput::Open() {
    if (open_ || deviceId_ >= numDevs_)
        return;
    openWith(
        [this](IMidiInBackend::Callback c) { return backend_->open(deviceId_, std::move(c)); });
}

bool TMidiInput::OpenByName(const QString& name) {
    Close();
    // A name that is not listed is still tried with the backend, but the device id and product
    // name then stay as they were.
    if (const qsizetype index = names_.indexOf(name); index >= 0) {
        deviceId_ = static_cast<std::uint16_t>(index);
        productName_ = name;
    }
    return openWith([&](IMidiInBackend::Callback c) {
        return backend_->openByName(name.toStdString(), std::move(c));
    });
}

bool TMidiInput::OpenVirtual() {
    Close();
    virtual_ = openWith(
        [this](IMidiInBackend::Callback c) { return backend_->openVirtual(std::move(c)); });
    return virtual_;
}

void TMidiInput::Start() {
    if (open_)
        started_.store(true, std::memory_order_release);
}

void TMidiInput::Stop() {
    if (open_)
        started_.store(false, std::memory_order_release);
}

void TMidiInput::Close() {
    if (!open_)
        return;
    // receive() writes to the queue, so the queue is freed only after the backend has closed. A
    // port opened again needs a new Start().
    started_.store(false, std::memory_order_release);
    backend_->close(); // after this the driver never calls receive() again
    open_ = false;
    virtual_ = false;
    queue_.reset();
}

int TMidiInput::MessageCount() const {
    return open_ && queue_ ? static_cast<int>(queue_->size_approx()) : 0;
}

std::optional<TMyMidiEvent> TMidiInput::GetMidiEvent() {
    if (!open_ || !queue_)
        return std::nullopt;
    TMyMidiEvent event;
    if (!queue_->try_dequeue(event))
        return std::nullopt;
    return event;
}

void TMidiInput::receive(double deltaSeconds, const unsigned char* bytes, std::size_t n) {
    if (n == 0 || !started_.load(std::memory_order_acquire))
        return;
    // Added before the filter, since each delta counts from the message before: a dropped clock at
    // 0.010 s and then a note at 0.005 s move the time on by 15 ms, not 5.
    clockSeconds_ += deltaSeconds;
    if (n == 1 && (bytes[0] == TimingClock || bytes[0] == ActiveSensing))
        return;

    TMyMidiEvent event;
    event.Time = static_cast<std::uint32_t>(clockSeconds_ * 1000.0);
    event.MidiMessage = bytes[0];
    if (bytes[0] == SysexStart) {
        event.Sysex.assign(bytes, bytes + n);
    } else {
        event.Data1 = n > 1 ? bytes[1] : 0;
        event.Data2 = n > 2 ? bytes[2] : 0;
    }
    event.LostBefore = lostSinceQueued_;
    // After three refusals in a row, the next event accepted carries LostBefore 3. The notice is
    // posted either way, so a loss is reported too.
    if (queue_->try_enqueue(std::move(event)))
        lostSinceQueued_ = 0;
    else
        noteLoss(1);
    postNotice();
}

void TMidiInput::lose(std::size_t n) {
    if (n == 0 || !started_.load(std::memory_order_acquire))
        return;
    noteLoss(n);
    postNotice();
}

void TMidiInput::noteLoss(std::size_t n) {
    const auto limit = std::numeric_limits<std::uint32_t>::max();
    // Comparing with the room left avoids a wrapped sum: with 4294967290 lost and 10 more, only 5
    // fit, so the count stays at the limit.
    lostSinceQueued_ =
        n >= limit - lostSinceQueued_ ? limit : lostSinceQueued_ + static_cast<std::uint32_t>(n);
    dropped_.fetch_add(n, std::memory_order_relaxed);
    overflowPending_.store(true, std::memory_order_release);
}

void TMidiInput::postNotice() {
    // One notice drains the whole queue, so one waiting notice is enough.
    if (!noticePending_.exchange(true, std::memory_order_acq_rel))
        QMetaObject::invokeMethod(this, &TMidiInput::handleNotice, Qt::QueuedConnection);
}

void TMidiInput::handleNotice() {
    // An exchange, not a plain store: the count read below must not be taken before the flag
    // is cleared, or an event queued in between would wait without a notice.
    noticePending_.exchange(false, std::memory_order_acq_rel);
    // A notice posted before Close() can still arrive after it.
    if (!open_)
        return;
    // The owner's handlers report their own errors: none leaves them.
    if (overflowPending_.exchange(false) && OnOverflow)
        OnOverflow(this);
    // Counted after OnOverflow has run: if that handler closed the port, the count is 0 and
    // OnMidiInput is not called.
    if (MessageCount() > 0 && OnMidiInput)
        OnMidiInput(this);
}
