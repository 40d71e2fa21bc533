/*
 * Keeps MIDI traffic in memory: an output appends each message to the shared bus's record, and an
 * input registers a callback there, which deliver() finds by device number and runs. The bus's
 * mutex_ guards the record and the open inputs, while deliverMutex_ spans a running callback and
 * is taken first where both are held. Device names and failure settings are read without a lock,
 * so they must not change while another thread uses the ports.
 */
#include "MemoryMidiBackend.h"

#include "core/Errors.h"

#include <algorithm>
#include <stdexcept>

std::vector<MemoryMidiBus::Sent> MemoryMidiBus::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void MemoryMidiBus::clearSent() {
    std::lock_guard lock(mutex_);
    sent_.clear();
}

bool MemoryMidiBus::deliver(int device, const std::vector<unsigned char>& bytes, double seconds) {
    std::lock_guard deliverLock(deliverMutex_);
    // The callback is copied out so that mutex_ is free while it runs: it may then send through an
    // output, which takes mutex_. It must not close an input or deliver again, since this thread
    // still holds deliverMutex_.
    IMidiInBackend::Callback callback;
    {
        std::lock_guard lock(mutex_);
        for (const auto& open : openInputs_)
            if (open.device == device)
                callback = open.callback;
    }
    if (!callback)
        return false;
    callback(seconds, bytes.data(), bytes.size());
    return true;
}

void MemoryMidiBus::announceChange() {
    // Held during the watcher's call, so once watchPorts() has replaced the watcher, the old one
    // is no longer running. The watcher itself must not call watchPorts().
    std::lock_guard lock(watchMutex_);
    if (watcher_)
        watcher_();
}

bool MemoryMidiSystem::watchPorts(std::function<void()> changed) {
    std::lock_guard lock(bus_->watchMutex_);
    bus_->watcher_ = std::move(changed);
    return bus_->reportsChanges;
}

class MemoryOut : public IMidiOutBackend {
public:
    explicit MemoryOut(std::shared_ptr<MemoryMidiBus> bus) : bus_(std::move(bus)) {}
    int portCount() override { return static_cast<int>(bus_->outputNames.size()); }
    std::string portName(int index) override {
        return index >= 0 && index < portCount() ? bus_->outputNames[index] : std::string();
    }
    bool open(int index) override {
        const auto& bad = bus_->unopenableOutputs;
        if (index < 0 || index >= portCount() ||
            std::find(bad.begin(), bad.end(), index) != bad.end())
            return false;
        device_ = index;
        return true;
    }
    bool openVirtual() override {
        // VirtualDevice is -100, so send() must test for exactly -1, not for any negative number,
        // to tell a closed output.
        device_ = bus_->virtualPorts ? MemoryMidiBus::VirtualDevice : -1;
        return bus_->virtualPorts;
    }
    void close() override { device_ = -1; }
    void send(const unsigned char* bytes, std::size_t count) override {
        if (device_ == -1)
            throw std::runtime_error(MidiText::NoOutputOpen);
        if (!bus_->failSendsWith.empty())
            throw std::runtime_error(bus_->failSendsWith);
        std::lock_guard lock(bus_->mutex_);
        bus_->sent_.push_back({device_, std::vector<unsigned char>(bytes, bytes + count)});
    }

private:
    std::shared_ptr<MemoryMidiBus> bus_;
    int device_ = -1;
};

class MemoryIn : public IMidiInBackend {
public:
    explicit MemoryIn(std::shared_ptr<MemoryMidiBus> bus) : bus_(std::move(bus)) {}
    ~MemoryIn() override { close(); }
    int portCount() override { return static_cast<int>(bus_->inputNames.size()); }
    std::string portName(int index) override {
        return index >= 0 && index < portCount() ? bus_->inputNames[index] : std::string();
    }
    bool open(int index, Callback callback) override {
        const auto& bad = bus_->unopenableInputs;
        if (index < 0 || index >= portCount() ||
            std::find(bad.begin(), bad.end(), index) != bad.end())
            return false;
        std::lock_guard lock(bus_->mutex_);
        // The owner marks the entry for close(), which leaves other ports on the same device open.
        bus_->openInputs_.push_back({index, std::move(callback), this});
        return true;
    }
    bool openVirtual(Callback callback) override {
        if (!bus_->virtualPorts)
            return false;
        std::lock_guard lock(bus_->mutex_);
        bus_->openInputs_.push_back({MemoryMidiBus::VirtualDevice, std::move(callback), this});
        return true;
    }
    void close() override {
        // Waits for a running callback to end, so that none can reach its receiver after close()
        // returns.
        std::lock_guard deliverLock(bus_->deliverMutex_);
        std::lock_guard lock(bus_->mutex_);
        auto& open = bus_->openInputs_;
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [this](const auto& o) { return o.owner == this; }),
                   open.end());
    }

private:
    std::shared_ptr<MemoryMidiBus> bus_;
};

std::unique_ptr<IMidiOutBackend> MemoryMidiSystem::makeOutput() {
    return std::make_unique<MemoryOut>(bus_);
}
std::unique_ptr<IMidiInBackend> MemoryMidiSystem::makeInput() {
    return std::make_unique<MemoryIn>(bus_);
}
