#pragma once

#include "MidiBackend.h"
#include "WakeSignal.h"
#include "core/MidiStreamParser.h"

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The program's one JACK client, with MIDI port "in" for what the instruments send and "out"
// for what goes to them.
//
// Its process callback runs on JACK's real-time thread and only moves bytes: it copies what
// arrives on "in" into a preallocated ring and what waits in the outgoing ring into "out",
// and wakes the client's delivery thread at most once per cycle. It allocates nothing, takes
// no lock and calls nothing but libjack's buffer functions. The delivery thread, an ordinary
// one, cuts the bytes into messages and hands them to the receiver; the shutdown callbacks
// only set a flag and wake it too, and it tells the ports-changed handler.
//
// Once its server has shut down, the client is never called into again, not even to close
// it: the JACK library may already have freed it. Such a client is kept, not deleted, when
// its last owner lets go.
class JackClient {
public:
    using Receiver = IMidiInBackend::Callback;

    // Room for about 9000 three-byte messages: several whole parameter groups at once, while
    // a stalled server fills it within a few seconds of sending instead of for ever.
    static constexpr std::size_t OutgoingBytes = 64 * 1024;
    // What one cycle can bring at the largest period served (8192 frames, whose MIDI port
    // buffer holds 32 KiB of events and their headers) four times over, so that the delivery
    // thread may fall behind by a few cycles. An event that does not fit is counted as lost.
    static constexpr std::size_t IncomingBytes = 128 * 1024;

    // A new client on the server running now; null when there is none. Never starts a server.
    // An input-only client has no "out" port (the hardware controller's client).
    static std::shared_ptr<JackClient> Open(const std::string& name, bool inputOnly = false);

    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    bool gone() const { return gone_.load(std::memory_order_acquire); }
    // The name the server gave the client, which differs from the one asked for when that
    // one was taken.
    const std::string& name() const { return name_; }
    std::string inPortName() const { return name_ + ":in"; }
    std::string outPortName() const { return name_ + ":out"; }

    // Full names of the MIDI ports of other clients that have all of `flags`; empty when
    // the server has gone.
    std::vector<std::string> otherPorts(unsigned long flags) const;
    // Connecting ports already connected succeeds.
    bool connect(const std::string& source, const std::string& destination);
    void disconnect(const std::string& source, const std::string& destination);

    // Queues one message for "out" without waiting. False when the queue has no room.
    // Safe from any thread.
    bool queue(const unsigned char* bytes, std::size_t count);

    // Sets who receives the messages from "in" (null for nobody) and starts the cutting
    // afresh; what arrived before is dropped. Once this returns, the previous receiver is
    // not called again. `losses` hears, on the delivery thread and in stream order, how many
    // events were lost just before the next message because the ring was full.
    void setReceiver(Receiver receiver, IMidiInBackend::Losses losses = {});

    // Events that did not fit in the incoming ring since the client opened.
    std::uint64_t lostCount() const { return lostTotal_.load(std::memory_order_relaxed); }

    // Called on JACK's notification thread when ports or clients come or go, or the
    // server shuts down. It must not call into the server; posting a notice is enough.
    void setPortsChangedHandler(std::function<void()> handler);

private:
    JackClient() = default;
    bool start(const std::string& name, bool inputOnly);

    static int process(jack_nframes_t frames, void* self);
    void receive(jack_nframes_t frames);
    void transmit(jack_nframes_t frames);

    // The delivery thread: waits for the process thread's wake-ups and drains the ring.
    void deliveryLoop();
    void drainIncoming();
    void discardIncoming();
    void deliver(const unsigned char* bytes, std::size_t count);
    void portsChanged();
    void shutDown(); // the server has gone: any thread

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::string name_;
    std::string asked_; // the name asked for, which name_ may have a number after
    std::atomic<bool> gone_{false};
    double framesPerSecond_ = 48000.0;

    // Each message: its length (std::uint32_t), then its bytes.
    jack_ringbuffer_t* outgoing_ = nullptr;
    std::mutex queueMutex_; // one writer at a time

    // Each event: an IncomingHeader, then its bytes. Written only by the process thread,
    // read only under receiverMutex_.
    jack_ringbuffer_t* incoming_ = nullptr;
    std::atomic<bool> listening_{false}; // a receiver is set: the process thread copies
    std::uint32_t lostSinceLast_ = 0;    // process thread only
    std::atomic<std::uint64_t> lostTotal_{0};

    WakeSignal wake_;
    std::atomic<bool> stopping_{false};
    std::thread delivery_;

    // Held by the delivery thread while it delivers and by whoever changes the receiver.
    std::mutex receiverMutex_;
    Receiver receiver_;
    IMidiInBackend::Losses losses_;
    std::vector<unsigned char> scratch_; // one event's bytes, taken from the ring
    MidiStreamParser parser_{[this](const unsigned char* b, std::size_t n) { deliver(b, n); }};
    jack_nframes_t eventFrame_ = 0;     // of the event being cut
    jack_nframes_t deliveredFrame_ = 0; // of the message delivered last
    bool delivered_ = false;            // since the receiver was set

    std::mutex handlerMutex_;
    std::function<void()> portsChangedHandler_;
};
