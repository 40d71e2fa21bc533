#include "JackClient.h"

#include <jack/midiport.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

using Length = std::uint32_t;

// Ahead of each event's bytes in the incoming ring.
struct IncomingHeader {
    jack_nframes_t frame;     // when it arrived, in the server's frames
    std::uint32_t size;       // of the bytes that follow
    std::uint32_t lostBefore; // events lost just before this one, the ring being full
};

// Clients whose server has gone, kept from a global so that leak checkers see them in use.
void keep(JackClient* dead) {
    static std::mutex mutex;
    static auto* kept = new std::vector<JackClient*>;
    std::lock_guard lock(mutex);
    kept->push_back(dead);
}

} // namespace

std::shared_ptr<JackClient> JackClient::Open(const std::string& name, bool inputOnly) {
    std::shared_ptr<JackClient> client(new JackClient, [](JackClient* c) {
        if (c->gone())
            keep(c);
        else
            delete c;
    });
    if (!client->start(name, inputOnly))
        return nullptr;
    return client;
}

bool JackClient::start(const std::string& name, bool inputOnly) {
    // jackd gives a client whose name is taken a numbered one; PipeWire lets two clients share
    // a name, and their ports would then share names too. A name whose "in" port exists
    // before this client made its own is another client's: the next number is tried.
    for (int number = 1; number <= 16 && !client_; ++number) {
        char suffix[8] = "";
        if (number > 1)
            std::snprintf(suffix, sizeof suffix, "-%02d", number - 1);
        client_ = jack_client_open((name + suffix).c_str(), JackNoStartServer, nullptr);
        if (!client_)
            return false;
        const std::string given = jack_get_client_name(client_);
        if (jack_port_by_name(client_, (given + ":in").c_str())) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    if (!client_)
        return false;
    // Made once a server is there: while none runs, the program asks every two seconds.
    outgoing_ = jack_ringbuffer_create(OutgoingBytes);
    incoming_ = jack_ringbuffer_create(IncomingBytes);
    if (!outgoing_ || !incoming_)
        return false;
    // The rings' pages are touched now, not first on the real-time thread.
    jack_ringbuffer_mlock(outgoing_);
    jack_ringbuffer_mlock(incoming_);
    scratch_.reserve(MidiStreamParser::DefaultMaxSysex);
    name_ = jack_get_client_name(client_);
    asked_ = name;
    framesPerSecond_ = jack_get_sample_rate(client_);
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!inputOnly)
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // May run on the real-time thread: they only set the flag and wake the delivery thread,
    // which tells the handler. Both are set: jackd calls the one with the reason, PipeWire's
    // libjack only the other.
    jack_on_info_shutdown(
        client_,
        [](jack_status_t, const char*, void* self) { static_cast<JackClient*>(self)->shutDown(); },
        this);
    jack_on_shutdown(
        client_, [](void* self) { static_cast<JackClient*>(self)->shutDown(); }, this);
    jack_set_port_registration_callback(
        client_,
        [](jack_port_id_t, int, void* self) { static_cast<JackClient*>(self)->portsChanged(); },
        this);
    jack_set_client_registration_callback(
        client_,
        [](const char*, int, void* self) { static_cast<JackClient*>(self)->portsChanged(); }, this);
    if (!in_ || (!inputOnly && !out_) ||
        jack_set_process_callback(client_, &JackClient::process, this) != 0)
        return false;
    delivery_ = std::thread([this] { deliveryLoop(); });
    return jack_activate(client_) == 0;
}

JackClient::~JackClient() {
    // Only reached while the server is there (or the client never opened).
    if (client_)
        jack_deactivate(client_); // the process thread stops here
    if (delivery_.joinable()) {
        stopping_.store(true, std::memory_order_release);
        wake_.signal();
        delivery_.join();
    }
    if (client_)
        jack_client_close(client_);
    if (outgoing_)
        jack_ringbuffer_free(outgoing_);
    if (incoming_)
        jack_ringbuffer_free(incoming_);
}

std::vector<std::string> JackClient::otherPorts(unsigned long flags) const {
    std::vector<std::string> names;
    if (gone())
        return names;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (!ports)
        return names;
    // The program's own ports are no devices, nor those of its controller clients (named
    // after the name asked for, numbered or not: those of every instance).
    const std::string own = name_ + ":";
    const std::string controller = asked_ + " controller";
    for (const char** p = ports; *p; ++p) {
        const std::string_view port(*p);
        if (port.substr(0, own.size()) != own && port.substr(0, controller.size()) != controller)
            names.emplace_back(*p);
    }
    jack_free(ports);
    return names;
}

bool JackClient::connect(const std::string& source, const std::string& destination) {
    if (gone())
        return false;
    const int result = jack_connect(client_, source.c_str(), destination.c_str());
    return result == 0 || result == EEXIST;
}

void JackClient::disconnect(const std::string& source, const std::string& destination) {
    if (!gone())
        jack_disconnect(client_, source.c_str(), destination.c_str());
}

bool JackClient::queue(const unsigned char* bytes, std::size_t count) {
    if (count == 0)
        return true;
    const auto length = static_cast<Length>(count);
    std::lock_guard lock(queueMutex_);
    if (jack_ringbuffer_write_space(outgoing_) < sizeof length + count)
        return false;
    // The reader takes a message only once all of it is there.
    jack_ringbuffer_write(outgoing_, reinterpret_cast<const char*>(&length), sizeof length);
    jack_ringbuffer_write(outgoing_, reinterpret_cast<const char*>(bytes), count);
    return true;
}

void JackClient::setReceiver(Receiver receiver, IMidiInBackend::Losses losses) {
    std::lock_guard lock(receiverMutex_);
    listening_.store(false, std::memory_order_release);
    discardIncoming();
    receiver_ = std::move(receiver);
    losses_ = std::move(losses);
    parser_.reset();
    delivered_ = false;
    listening_.store(static_cast<bool>(receiver_), std::memory_order_release);
}

void JackClient::shutDown() {
    gone_.store(true, std::memory_order_release);
    wake_.signal();
}

void JackClient::setPortsChangedHandler(std::function<void()> handler) {
    std::lock_guard lock(handlerMutex_);
    portsChangedHandler_ = std::move(handler);
}

void JackClient::portsChanged() {
    std::lock_guard lock(handlerMutex_);
    if (portsChangedHandler_)
        portsChangedHandler_();
}

int JackClient::process(jack_nframes_t frames, void* self) {
    auto* me = static_cast<JackClient*>(self);
    me->receive(frames);
    me->transmit(frames);
    return 0;
}

void JackClient::receive(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(in_, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    if (count == 0 || !listening_.load(std::memory_order_acquire))
        return;
    const jack_nframes_t cycleStart = jack_last_frame_time(client_);
    bool wrote = false;
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
            continue;
        const IncomingHeader header{cycleStart + event.time, static_cast<std::uint32_t>(event.size),
                                    lostSinceLast_};
        if (jack_ringbuffer_write_space(incoming_) < sizeof header + event.size) {
            ++lostSinceLast_;
            lostTotal_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        // The reader takes an event only once all of it is there.
        jack_ringbuffer_write(incoming_, reinterpret_cast<const char*>(&header), sizeof header);
        jack_ringbuffer_write(incoming_, reinterpret_cast<const char*>(event.buffer), event.size);
        lostSinceLast_ = 0;
        wrote = true;
    }
    if (wrote)
        wake_.signal();
}

void JackClient::deliveryLoop() {
    while (!stopping_.load(std::memory_order_acquire)) {
        wake_.wait();
        drainIncoming();
        if (gone()) {
            // Nothing more comes from a server that has gone; the client is kept, not closed.
            portsChanged();
            return;
        }
    }
}

void JackClient::drainIncoming() {
    std::lock_guard lock(receiverMutex_);
    IncomingHeader header;
    while (jack_ringbuffer_read_space(incoming_) >= sizeof header) {
        jack_ringbuffer_peek(incoming_, reinterpret_cast<char*>(&header), sizeof header);
        if (jack_ringbuffer_read_space(incoming_) < sizeof header + header.size)
            break; // the process thread is still at it
        jack_ringbuffer_read_advance(incoming_, sizeof header);
        scratch_.resize(header.size);
        jack_ringbuffer_read(incoming_, reinterpret_cast<char*>(scratch_.data()), header.size);
        if (!receiver_)
            continue;
        if (header.lostBefore > 0) {
            // What was lost may have held a status byte or part of an exclusive message.
            parser_.reset();
            if (losses_)
                losses_(header.lostBefore);
        }
        eventFrame_ = header.frame;
        parser_.feed(scratch_.data(), scratch_.size());
    }
}

void JackClient::discardIncoming() {
    jack_ringbuffer_read_advance(incoming_, jack_ringbuffer_read_space(incoming_));
}

void JackClient::deliver(const unsigned char* bytes, std::size_t count) {
    // Seconds since the message before, as RtMidi gives them; the first one gets 0.
    const double seconds =
        delivered_ ? static_cast<jack_nframes_t>(eventFrame_ - deliveredFrame_) / framesPerSecond_
                   : 0.0;
    delivered_ = true;
    deliveredFrame_ = eventFrame_;
    receiver_(seconds, bytes, count);
}

void JackClient::transmit(jack_nframes_t frames) {
    if (!out_)
        return; // an input-only client
    void* buffer = jack_port_get_buffer(out_, frames);
    jack_midi_clear_buffer(buffer);
    bool wroteAny = false;
    Length length = 0;
    while (jack_ringbuffer_read_space(outgoing_) >= sizeof length) {
        jack_ringbuffer_peek(outgoing_, reinterpret_cast<char*>(&length), sizeof length);
        if (jack_ringbuffer_read_space(outgoing_) < sizeof length + length)
            break; // the writer is still at it
        if (length > jack_midi_max_event_size(buffer)) {
            if (wroteAny)
                break; // the rest goes in the next cycle
            // Larger than a whole cycle's buffer: it could never go, and would hold up
            // everything after it.
            jack_ringbuffer_read_advance(outgoing_, sizeof length + length);
            continue;
        }
        jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, length);
        if (!data)
            break;
        jack_ringbuffer_read_advance(outgoing_, sizeof length);
        jack_ringbuffer_read(outgoing_, reinterpret_cast<char*>(data), length);
        wroteAny = true;
    }
}
