#include "RtMidiBackend.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

constexpr const char* ClientName = "Morvish pad";

class RtOut : public IMidiOutBackend {
public:
    explicit RtOut(RtMidi::Api api) {
        try {
            out_ = std::make_unique<RtMidiOut>(api, ClientName);
        } catch (const RtMidiError&) {
            out_.reset();
        }
    }
    int portCount() override {
        if (!out_)
            return 0;
        try {
            return static_cast<int>(out_->getPortCount());
        } catch (const RtMidiError&) {
            return 0;
        }
    }
    std::string portName(int index) override {
        if (!out_)
            return {};
        try {
            return out_->getPortName(static_cast<unsigned>(index));
        } catch (const RtMidiError&) {
            return {};
        }
    }
    bool open(int index) override {
        if (!out_ || index < 0)
            return false;
        try {
            out_->openPort(static_cast<unsigned>(index), ClientName);
            return out_->isPortOpen();
        } catch (const RtMidiError&) {
            return false;
        }
    }
    void close() override {
        if (out_)
            out_->closePort();
    }
    void send(const unsigned char* bytes, std::size_t count) override {
        if (!out_ || !out_->isPortOpen())
            throw std::runtime_error("No MIDI output device is open");
        try {
            out_->sendMessage(bytes, count);
        } catch (const RtMidiError& e) {
            throw std::runtime_error(e.getMessage());
        }
    }

private:
    std::unique_ptr<RtMidiOut> out_;
};

class RtIn : public IMidiInBackend {
public:
    explicit RtIn(RtMidi::Api api) {
        try {
            in_ = std::make_unique<RtMidiIn>(api, ClientName);
        } catch (const RtMidiError&) {
            in_.reset();
        }
    }
    ~RtIn() override { close(); }
    int portCount() override {
        if (!in_)
            return 0;
        try {
            return static_cast<int>(in_->getPortCount());
        } catch (const RtMidiError&) {
            return 0;
        }
    }
    std::string portName(int index) override {
        if (!in_)
            return {};
        try {
            return in_->getPortName(static_cast<unsigned>(index));
        } catch (const RtMidiError&) {
            return {};
        }
    }
    bool open(int index, Callback callback) override {
        if (!in_ || index < 0)
            return false;
        try {
            callback_ = std::move(callback);
            // Timing clock and active sensing are dropped by the port itself, so that
            // MIDI time code quarter frames still arrive.
            in_->ignoreTypes(false, false, false);
            in_->setCallback(&RtIn::trampoline, this);
            in_->openPort(static_cast<unsigned>(index), ClientName);
            if (in_->isPortOpen())
                return true;
        } catch (const RtMidiError&) {
        }
        safeCancel();
        return false;
    }
    void close() override {
        // A callback is set exactly while a port is open; RtMidi warns on cancelling none.
        if (!in_ || !callback_)
            return;
        try {
            in_->closePort();
        } catch (const RtMidiError&) {
        }
        safeCancel();
    }

private:
    void safeCancel() {
        try {
            in_->cancelCallback();
        } catch (const RtMidiError&) {
        }
        callback_ = nullptr;
    }
    static void trampoline(double stamp, std::vector<unsigned char>* message, void* self) {
        auto* me = static_cast<RtIn*>(self);
        if (message && !message->empty() && me->callback_)
            me->callback_(stamp, message->data(), message->size());
    }
    std::unique_ptr<RtMidiIn> in_;
    Callback callback_;
};

class NullOut : public IMidiOutBackend {
public:
    int portCount() override { return 0; }
    std::string portName(int) override { return {}; }
    bool open(int) override { return false; }
    void close() override {}
    void send(const unsigned char*, std::size_t) override {
        throw std::runtime_error("No MIDI output device is open");
    }
};

class NullIn : public IMidiInBackend {
public:
    int portCount() override { return 0; }
    std::string portName(int) override { return {}; }
    bool open(int, Callback) override { return false; }
    void close() override {}
};

// True when the API initialises here; fills the number of ports it offers.
bool probe(RtMidi::Api api, unsigned& ports) {
    try {
        RtMidiOut out(api, ClientName);
        RtMidiIn in(api, ClientName);
        ports = out.getPortCount() + in.getPortCount();
        return true;
    } catch (const RtMidiError&) {
        return false;
    }
}

} // namespace

RtMidiSystem::RtMidiSystem(RtMidi::Api api) : api_(api) {}

std::unique_ptr<IMidiOutBackend> RtMidiSystem::makeOutput() { return std::make_unique<RtOut>(api_); }
std::unique_ptr<IMidiInBackend> RtMidiSystem::makeInput() { return std::make_unique<RtIn>(api_); }
std::string RtMidiSystem::name() const { return RtMidi::getApiName(api_); }

std::unique_ptr<IMidiOutBackend> NullMidiSystem::makeOutput() { return std::make_unique<NullOut>(); }
std::unique_ptr<IMidiInBackend> NullMidiSystem::makeInput() { return std::make_unique<NullIn>(); }

std::unique_ptr<IMidiSystem> CreateDefaultMidiSystem() {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);

    if (const char* wanted = std::getenv("MORVISH_MIDI_API"); wanted && *wanted) {
        const RtMidi::Api api = RtMidi::getCompiledApiByName(wanted);
        unsigned ports = 0;
        if (api != RtMidi::UNSPECIFIED && probe(api, ports))
            return std::make_unique<RtMidiSystem>(api);
        return std::make_unique<NullMidiSystem>();
    }

    RtMidi::Api firstWorking = RtMidi::UNSPECIFIED;
    for (RtMidi::Api api : apis) {
        if (api == RtMidi::RTMIDI_DUMMY)
            continue;
        unsigned ports = 0;
        if (!probe(api, ports))
            continue;
        if (ports > 0)
            return std::make_unique<RtMidiSystem>(api);
        if (firstWorking == RtMidi::UNSPECIFIED)
            firstWorking = api;
    }
    if (firstWorking != RtMidi::UNSPECIFIED)
        return std::make_unique<RtMidiSystem>(firstWorking);
    return std::make_unique<NullMidiSystem>();
}
