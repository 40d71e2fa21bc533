/*
 * Runs a small JACK MIDI client that records what arrives on one port and plays queued messages
 * out of the other. Test threads and JACK's process callback meet at two places: a ringbuffer
 * carries outgoing messages to the callback, and a mutex-guarded list with a condition variable
 * carries incoming ones back. Each cycle the callback first advances the cycle counter and notes
 * both ports' connection state, then receives, then transmits. The atomic counters let a test
 * judge in cycles, not in time, whether a connection has taken effect.
 */
#include "StandInInstrument.h"

#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {
constexpr std::size_t OutgoingBytes = 64 * 1024;

// Counts from the later of the two marks. With since 10, after 12 and 3 cycles asked for, it turns
// true when now reaches 15; a since of -1 (not connected) is false whatever the other values.
bool connectedFor(long since, long after, long now, int cycles) {
    return since >= 0 && now - std::max(since, after) >= cycles;
}
// Keeps the first cycle of an unbroken connection: later connected cycles leave the mark alone,
// and one cycle seen unconnected resets it, so the count starts over.
void note(std::atomic<long>& since, bool connected, long cycle) {
    if (!connected)
        since = -1;
    else if (since < 0)
        since = cycle;
}
} // namespace

StandInInstrument::StandInInstrument(const std::string& clientName) {
    jack_status_t status;
    // With JackUseExactName a name already in use makes the open fail, where JACK would otherwise
    // pick another name.
    client_ = jack_client_open(clientName.c_str(),
                               JackOptions(JackNoStartServer | JackUseExactName), &status);
    if (!client_) {
        error_ = "cannot open JACK client '" + clientName + "' (status " +
                 std::to_string(static_cast<int>(status)) + ")";
        return;
    }
    clientName_ = jack_get_client_name(client_);
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    outgoing_ = jack_ringbuffer_create(OutgoingBytes);
    // Activation comes last because the process callback may run from then on, and it uses both
    // ports and the ringbuffer without checking them.
    if (!in_ || !out_ || !outgoing_ || jack_set_process_callback(client_, &process, this) != 0 ||
        jack_set_xrun_callback(client_, &xrun, this) != 0 || jack_activate(client_) != 0) {
        error_ = "cannot set up JACK client '" + clientName + "'";
        // Closing the client takes its ports with it. The ringbuffer, if it was made, stays for
        // the destructor to free.
        jack_client_close(client_);
        client_ = nullptr;
    }
}

int StandInInstrument::xrun(void* self) {
    ++static_cast<StandInInstrument*>(self)->xruns_;
    return 0;
}

StandInInstrument::~StandInInstrument() {
    if (client_) {
        // The callback must have stopped before the ringbuffer it reads is freed below.
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    if (outgoing_)
        jack_ringbuffer_free(outgoing_);
}

std::string StandInInstrument::InPortName() const {
    return clientName_ + ":in";
}
std::string StandInInstrument::OutPortName() const {
    return clientName_ + ":out";
}

bool StandInInstrument::Send(const Message& message) {
    std::lock_guard lock(sendMutex_);
    const auto size = static_cast<std::uint32_t>(message.size());
    // Room is checked for size and bytes together, so a message is queued whole or not at all: a
    // 3-byte message needs 7 bytes free.
    if (!outgoing_ || jack_ringbuffer_write_space(outgoing_) < sizeof size + size)
        return false;
    jack_ringbuffer_write(outgoing_, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(outgoing_, reinterpret_cast<const char*>(message.data()), size);
    return true;
}

bool StandInInstrument::WaitUntilSent(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (outgoing_ && jack_ringbuffer_read_space(outgoing_) > 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<StandInInstrument::Message> StandInInstrument::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool StandInInstrument::WaitForReceived(std::size_t count,
                                        std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so messages that came earlier count and the call
    // then returns at once.
    return arrived_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

std::vector<jack_nframes_t> StandInInstrument::ReceivedFrames() const {
    std::lock_guard lock(mutex_);
    return receivedFrames_;
}

void StandInInstrument::ClearReceived() {
    // Both lists are emptied under one lock, so an index keeps meaning the same message in each.
    std::lock_guard lock(mutex_);
    received_.clear();
    receivedFrames_.clear();
}

bool StandInInstrument::InConnectedForCycles(int cycles, long after) const {
    return connectedFor(inConnectedSince_, after, cycles_, cycles);
}
bool StandInInstrument::OutConnectedForCycles(int cycles, long after) const {
    return connectedFor(outConnectedSince_, after, cycles_, cycles);
}

int StandInInstrument::process(jack_nframes_t frames, void* self) {
    auto* me = static_cast<StandInInstrument*>(self);
    // The connections of the graph this cycle runs with.
    const long cycle = ++me->cycles_;
    note(me->inConnectedSince_, jack_port_connected(me->in_) > 0, cycle);
    note(me->outConnectedSince_, jack_port_connected(me->out_) > 0, cycle);
    me->receive(frames);
    me->transmit(frames);
    return 0;
}

void StandInInstrument::receive(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(in_, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    if (count == 0)
        return;
    // A lock on the process thread is no good for real audio, but this server runs without
    // real-time scheduling and the test wants every message.
    const jack_nframes_t cycleStart = jack_last_frame_time(client_);
    std::lock_guard lock(mutex_);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) == 0) {
            // The bytes are copied because JACK's port buffer is valid only during this cycle.
            received_.emplace_back(event.buffer, event.buffer + event.size);
            receivedFrames_.push_back(cycleStart + event.time);
        }
    }
    arrived_.notify_all();
}

void StandInInstrument::transmit(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(out_, frames);
    jack_midi_clear_buffer(buffer);
    std::uint32_t size = 0;
    while (jack_ringbuffer_read_space(outgoing_) >= sizeof size) {
        jack_ringbuffer_peek(outgoing_, reinterpret_cast<char*>(&size), sizeof size);
        if (jack_ringbuffer_read_space(outgoing_) < sizeof size + size)
            break; // the writer is still at it
        // What does not fit in this cycle's buffer waits for the next one.
        jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, size);
        if (!data)
            break;
        // The queue moves on only once space is reserved; until then the size was merely peeked
        // at, so breaking off leaves the message intact.
        jack_ringbuffer_read_advance(outgoing_, sizeof size);
        jack_ringbuffer_read(outgoing_, reinterpret_cast<char*>(data), size);
    }
}

std::unique_ptr<StandInInstrument> MakeStandIn(const std::string& clientName) {
    auto instrument = std::make_unique<StandInInstrument>(clientName);
    EXPECT_TRUE(instrument->IsValid()) << instrument->Error();
    return instrument;
}
