#pragma once

#include "midi/MidiBackend.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// An in-memory MIDI system for tests: named devices, a record of what was sent to each
// output device, and a way to deliver bytes to whichever port has an input device open.
class MemoryMidiBus {
public:
    struct Sent {
        int device;
        std::vector<unsigned char> bytes;
    };

    std::vector<std::string> outputNames;
    std::vector<std::string> inputNames;
    // Device numbers whose open fails, as a device in use by another program would.
    std::vector<int> unopenableOutputs;
    std::vector<int> unopenableInputs;
    // When set, every send fails with this text (a driver error).
    std::string failSendsWith;
    // Whether the system offers the program's own ports (recorded and delivered as
    // VirtualDevice), and whether it reports changes of the device lists (announceChange()),
    // or must be polled.
    bool virtualPorts = false;
    bool reportsChanges = true;
    static constexpr int VirtualDevice = -100;

    // Tells the watcher, if any, that the device lists may have changed (from any thread).
    void announceChange();

    std::vector<Sent> sent() const;
    void clearSent();
    // Hands one message to the open input port of the device, on the calling thread.
    // Returns false when no port has that device open.
    bool deliver(int device, const std::vector<unsigned char>& bytes, double seconds = 0.0);

private:
    friend class MemoryOut;
    friend class MemoryIn;
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
    struct OpenInput {
        int device;
        IMidiInBackend::Callback callback;
        const void* owner;
    };
    std::vector<OpenInput> openInputs_;
    std::mutex deliverMutex_; // held while a callback runs, so close() waits for it
    std::mutex watchMutex_;
    std::function<void()> watcher_;
    friend class MemoryMidiSystem;
};

class MemoryMidiSystem : public IMidiSystem {
public:
    explicit MemoryMidiSystem(std::shared_ptr<MemoryMidiBus> bus) : bus_(std::move(bus)) {}
    std::unique_ptr<IMidiOutBackend> makeOutput() override;
    std::unique_ptr<IMidiInBackend> makeInput() override;
    std::string name() const override { return "memory"; }
    bool offersVirtualPorts() const override { return bus_->virtualPorts; }
    bool watchPorts(std::function<void()> changed) override;

private:
    std::shared_ptr<MemoryMidiBus> bus_;
};
