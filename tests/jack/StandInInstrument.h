#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A JACK client standing in for an instrument: MIDI port "in" records every message it
// receives, and port "out" sends what the test hands to Send(). Needs a running server
// (JackServer).
class StandInInstrument {
public:
    using Message = std::vector<unsigned char>;

    explicit StandInInstrument(const std::string& clientName = "standin");
    ~StandInInstrument();
    StandInInstrument(const StandInInstrument&) = delete;
    StandInInstrument& operator=(const StandInInstrument&) = delete;

    bool IsValid() const { return client_ != nullptr; }
    const std::string& Error() const { return error_; }
    // Full port names as JACK lists them, "client:port".
    std::string InPortName() const;
    std::string OutPortName() const;

    // Queues a message for "out"; it goes out in the next process cycle, in call order.
    // Returns false when the queue has no room.
    bool Send(const Message& message);
    // Waits until the send queue is empty, that is, everything was handed to JACK.
    bool WaitUntilSent(std::chrono::milliseconds timeout);

    // Process cycles run so far.
    long Cycles() const { return cycles_; }
    // Cycles the server reported as missed (xruns) so far. The MIDI of a missed cycle is lost,
    // so a test that needs every message can tell a lost cycle from a lost message.
    long Xruns() const { return xruns_; }
    // True once `cycles` process cycles have run after `mark`, a Cycles() read before. Three
    // cycles after a message went out of "out" (WaitUntilSent), a port connected to it has
    // had it in its own process callback; a message never seen by then was never coming.
    bool RanCyclesSince(long mark, int cycles) const { return cycles_ - mark >= cycles; }
    // True once `cycles` process cycles counted after `after` have run with the port connected
    // to something (for ConnectedForCycles, both ports). A new connection takes effect in the
    // server's graph a cycle or two after it was made, and what goes out before then is lost;
    // from here on it arrives. Pass Cycles() read after connecting, so that cycles run with the
    // connections from before do not count.
    bool InConnectedForCycles(int cycles, long after = 0) const;
    bool OutConnectedForCycles(int cycles, long after = 0) const;
    bool ConnectedForCycles(int cycles, long after = 0) const {
        return InConnectedForCycles(cycles, after) && OutConnectedForCycles(cycles, after);
    }

    std::vector<Message> Received() const;
    // The frame time (jack_last_frame_time + the event's offset) each received message came
    // at, in the order of Received().
    std::vector<jack_nframes_t> ReceivedFrames() const;
    // Waits until at least count messages have arrived on "in".
    bool WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;
    void ClearReceived();

private:
    static int process(jack_nframes_t frames, void* self);
    static int xrun(void* self);
    void receive(jack_nframes_t frames);
    void transmit(jack_nframes_t frames);

    std::string error_;
    std::string clientName_;
    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_ringbuffer_t* outgoing_ = nullptr; // each message: its size (uint32), then its bytes
    std::mutex sendMutex_;                  // one writer at a time into the ringbuffer

    // Process cycles run, and the cycle each port was first seen connected in (-1: it is not).
    std::atomic<long> cycles_{0};
    std::atomic<long> xruns_{0};
    std::atomic<long> inConnectedSince_{-1};
    std::atomic<long> outConnectedSince_{-1};

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Message> received_;
    std::vector<jack_nframes_t> receivedFrames_;
};

// A stand-in of that client name on the running server; when it cannot be made, the test fails
// with the reason (not fatally: check IsValid() before using it).
std::unique_ptr<StandInInstrument> MakeStandIn(const std::string& clientName = "standin");
