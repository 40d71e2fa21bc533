#pragma once

#include "MidiBackend.h"
#include "core/MidiStreamParser.h"

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The program's one JACK client, with MIDI port "in" for what the instruments send and "out"
// for what goes to them. Its process callback drains the outgoing queue into "out" and cuts
// what arrives on "in" into messages for the receiver.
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

    // A new client on the server running now; null when there is none. Never starts a server.
    static std::shared_ptr<JackClient> Open(const std::string& name);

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
    // afresh. Once this returns, the previous receiver is not called again.
    void setReceiver(Receiver receiver);

    // Called on JACK's notification thread when ports or clients come or go, or the
    // server shuts down. It must not call into the server; posting a notice is enough.
    void setPortsChangedHandler(std::function<void()> handler);

private:
    JackClient() = default;
    bool start(const std::string& name);

    static int process(jack_nframes_t frames, void* self);
    void receive(jack_nframes_t frames);
    void transmit(jack_nframes_t frames);
    void deliver(const unsigned char* bytes, std::size_t count);
    void portsChanged();

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::string name_;
    std::atomic<bool> gone_{false};
    double framesPerSecond_ = 48000.0;

    // Each message: its length (std::uint32_t), then its bytes.
    jack_ringbuffer_t* outgoing_ = nullptr;
    std::mutex queueMutex_; // one writer at a time

    // Held by the process thread while it delivers; it skips a cycle rather than wait.
    std::mutex receiverMutex_;
    Receiver receiver_;
    MidiStreamParser parser_{[this](const unsigned char* b, std::size_t n) { deliver(b, n); }};
    jack_nframes_t eventFrame_ = 0;     // of the event being cut
    jack_nframes_t deliveredFrame_ = 0; // of the message delivered last
    bool delivered_ = false;            // since the receiver was set

    std::mutex handlerMutex_;
    std::function<void()> portsChangedHandler_;
};
