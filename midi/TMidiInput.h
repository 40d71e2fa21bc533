#pragma once

#include "MidiBackend.h"
#include "TMyMidiEvent.h"
#include "core/DeviceLink.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <readerwriterqueue/readerwritercircularbuffer.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The MIDI input port. The driver's thread only appends received messages to a bounded
// single-producer/single-consumer queue and posts a notice; the notice is handled on the
// thread that owns this object (the user-interface thread), which drains the queue.
class TMidiInput : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(TMidiInput* sender)>;

    explicit TMidiInput(std::unique_ptr<IMidiInBackend> backend, QObject* parent = nullptr);
    ~TMidiInput() override;

    int NumDevs() const { return numDevs_; }
    std::uint16_t DeviceID() const { return deviceId_; }
    // The number is taken as an unsigned 16-bit device number.
    void SetDeviceID(int id);
    QString ProductName() const { return productName_; }

    int Capacity = 1024;
    int SysexBufferSize = 4096;
    int SysexBufferCount = 16;
    Handler OnMidiInput;
    Handler OnOverflow;

    // Lists the devices there are now; NumDevs and the device numbers follow the new list.
    void Relist();
    // The devices as listed last, in device-number order.
    QStringList DeviceNames() const { return names_; }

    bool IsOpen() const { return open_; }
    bool IsVirtual() const { return open_ && virtual_; }
    // Open on a connection whose server has gone.
    bool IsLost() const { return open_ && backend_->lost(); }
    // The device chosen for the port and whether the port is on it.
    DeviceLink& Link() { return link_; }
    const DeviceLink& Link() const { return link_; }
    bool IsStarted() const { return started_.load(std::memory_order_acquire); }
    void Open();
    // Opens the device listed under that name now, in place of the one open; false when none
    // of that name is there or it does not open.
    bool OpenByName(const QString& name);
    // Opens the program's own port for other programs, connected to no device.
    bool OpenVirtual();
    void Start();
    void Stop();
    void Close();

    // Number of waiting events; 0 when closed.
    int MessageCount() const;
    // Takes the oldest waiting event; nothing when closed or empty.
    std::optional<TMyMidiEvent> GetMidiEvent();

    // Count of events lost on the way in since the port was opened: dropped because the
    // queue was full, or lost by the driver before they reached the port.
    std::uint64_t DroppedCount() const { return dropped_.load(std::memory_order_relaxed); }

    // Runs on the driver's thread for every message received (public so that tests and
    // benchmarks can drive the same path the driver does).
    void receive(double deltaSeconds, const unsigned char* bytes, std::size_t n);
    // Runs on the driver's thread when it lost `n` messages before the next one: the next
    // event queued carries the count in LostBefore, and OnOverflow is called once.
    void lose(std::size_t n);

private:
    // Opens through `opening`, which hands the backend the receiving callback.
    template <class Opening> bool openWith(const Opening& opening);
    void handleNotice();
    void postNotice();
    void noteLoss(std::size_t n);

    using Queue = moodycamel::BlockingReaderWriterCircularBuffer<TMyMidiEvent>;

    std::unique_ptr<IMidiInBackend> backend_;
    int numDevs_ = 0;
    std::uint16_t deviceId_ = 0;
    QString productName_;
    QStringList names_;
    bool open_ = false;
    bool virtual_ = false;
    DeviceLink link_;
    std::atomic<bool> started_{false};
    std::unique_ptr<Queue> queue_;
    std::atomic<bool> noticePending_{false};
    std::atomic<bool> overflowPending_{false};
    std::atomic<std::uint64_t> dropped_{0};
    std::uint32_t lostSinceQueued_ = 0; // touched only by the driver's thread while open
    double clockSeconds_ = 0.0;         // touched only by the driver's thread while open
};
