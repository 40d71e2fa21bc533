#include "RtMidiBackend.h"

#include "LibraryMessages.h"

#ifdef MORVISH_ALSA
#include <alsa/asoundlib.h>
#endif

#include "core/DeviceNames.h"
#include "core/Errors.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#ifdef MORVISH_LIBJACK
#include "JackMidiSystem.h"
#endif

namespace {

constexpr const char* ClientName = DeviceNames::OwnClient;

// Index of the port called `name` in what `ports` lists now, or -1.
template <class T> int findPort(T& ports, const std::string& name) {
    try {
        const unsigned count = ports.getPortCount();
        for (unsigned i = 0; i < count; ++i)
            if (ports.getPortName(i) == name)
                return static_cast<int>(i);
    } catch (const RtMidiError&) {
    }
    return -1;
}

// The program's own ports ("Morvish pad:Morvish pad 130:0" on ALSA, the virtual ports on
// CoreMIDI) are never listed: connecting the program to itself would loop its messages.
bool ownPort(const std::string& name) {
    return DeviceNames::IsOwnPort(QString::fromStdString(name));
}

// What both port kinds share: the RtMidi object and the devices listed last.
template <class T> class RtPort {
protected:
    explicit RtPort(RtMidi::Api api) : api_(api) { port_ = make(); }

    std::unique_ptr<T> make() {
        try {
            return std::make_unique<T>(api_, ClientName);
        } catch (const RtMidiError&) {
            return nullptr;
        }
    }

    int count() {
        if (!port_)
            return 0;
        try {
            std::vector<std::string> names;
            const unsigned count = port_->getPortCount();
            for (unsigned i = 0; i < count; ++i)
                if (std::string text = port_->getPortName(i); !ownPort(text))
                    names.push_back(std::move(text));
            listed_ = std::move(names);
            return static_cast<int>(listed_.size());
        } catch (const RtMidiError&) {
            return 0;
        }
    }
    std::string name(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < listed_.size() ? listed_[index]
                                                                              : std::string();
    }
    // The RtMidi index of the device called `wanted`, or -1.
    int indexToOpen(const std::string& wanted) {
        if (wanted.empty() || ownPort(wanted) || !port_)
            return -1;
        return findPort(*port_, wanted);
    }
    // A virtual port stays with its RtMidi object until that goes; a new object drops it.
    void dropVirtual() {
        if (!virtual_)
            return;
        virtual_ = false;
        port_ = make();
    }

    RtMidi::Api api_;
    std::unique_ptr<T> port_;
    std::vector<std::string> listed_;
    bool virtual_ = false;
};

class RtOut : public IMidiOutBackend, RtPort<RtMidiOut> {
public:
    explicit RtOut(RtMidi::Api api) : RtPort(api) {}
    int portCount() override { return count(); }
    std::string portName(int index) override { return name(index); }
    bool open(int index) override { return openByName(name(index)); }
    bool openByName(const std::string& wanted) override {
        close();
        const int index = indexToOpen(wanted);
        if (index < 0)
            return false;
        try {
            port_->openPort(static_cast<unsigned>(index), ClientName);
            return port_->isPortOpen();
        } catch (const RtMidiError&) {
            return false;
        }
    }
    bool openVirtual() override {
        close();
        if (!port_)
            return false;
        try {
            port_->openVirtualPort(ClientName);
            virtual_ = true;
            return true;
        } catch (const RtMidiError&) {
            return false;
        }
    }
    void close() override {
        if (port_)
            port_->closePort();
        dropVirtual();
    }
    void send(const unsigned char* bytes, std::size_t count) override {
        if (!port_ || (!port_->isPortOpen() && !virtual_))
            throw std::runtime_error(MidiText::NoOutputOpen);
        // A message the system cannot take is dropped with a warning (ALSA's output never
        // waits); RtMidi passes warnings only to an error callback.
        SendTrouble trouble;
        try {
            const Reporting reporting(*port_, trouble);
            port_->sendMessage(bytes, count);
        } catch (const RtMidiError& e) {
            throw std::runtime_error(e.getMessage());
        }
        if (trouble.warned)
            throw std::runtime_error(MidiText::NotAccepting);
        if (!trouble.error.empty())
            throw std::runtime_error(trouble.error);
    }

private:
    struct SendTrouble {
        bool warned = false;
        std::string error;
        static void record(RtMidiError::Type type, const std::string& text, void* self) {
            auto* me = static_cast<SendTrouble*>(self);
            if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
                me->warned = true;
            else if (me->error.empty())
                me->error = text;
        }
    };
    // The callback is set only for the send: other calls keep raising their errors.
    class Reporting {
    public:
        Reporting(RtMidiOut& port, SendTrouble& trouble) : port_(port) {
            port_.setErrorCallback(&SendTrouble::record, &trouble);
        }
        ~Reporting() { port_.setErrorCallback(nullptr, nullptr); }

    private:
        RtMidiOut& port_;
    };
};

class RtIn : public IMidiInBackend, RtPort<RtMidiIn> {
public:
    explicit RtIn(RtMidi::Api api) : RtPort(api) {}
    ~RtIn() override { close(); }
    int portCount() override { return count(); }
    std::string portName(int index) override { return name(index); }
    bool open(int index, Callback callback) override {
        return openByName(name(index), std::move(callback));
    }
    bool openByName(const std::string& wanted, Callback callback) override {
        close();
        const int index = indexToOpen(wanted);
        if (index < 0)
            return false;
        return start(std::move(callback), [&] {
            port_->openPort(static_cast<unsigned>(index), ClientName);
            return port_->isPortOpen();
        });
    }
    bool openVirtual(Callback callback) override {
        close();
        if (!port_)
            return false;
        virtual_ = start(std::move(callback), [&] {
            port_->openVirtualPort(ClientName);
            return true;
        });
        return virtual_;
    }
    void close() override {
        // A callback is set exactly while a port is open; RtMidi warns on cancelling none.
        if (!port_ || !callback_)
            return;
        try {
            port_->closePort();
        } catch (const RtMidiError&) {
        }
        safeCancel();
        dropVirtual();
    }

private:
    template <class Opening> bool start(Callback callback, const Opening& opening) {
        try {
            callback_ = std::move(callback);
            // Timing clock and active sensing are dropped by the port itself, so that
            // MIDI time code quarter frames still arrive.
            port_->ignoreTypes(false, false, false);
            port_->setCallback(&RtIn::trampoline, this);
            if (opening())
                return true;
        } catch (const RtMidiError&) {
        }
        safeCancel();
        return false;
    }
    void safeCancel() {
        try {
            port_->cancelCallback();
        } catch (const RtMidiError&) {
        }
        callback_ = nullptr;
    }
    static void trampoline(double stamp, std::vector<unsigned char>* message, void* self) {
        auto* me = static_cast<RtIn*>(self);
        if (message && !message->empty() && me->callback_)
            me->callback_(stamp, message->data(), message->size());
    }
    Callback callback_;
};

class NullOut : public IMidiOutBackend {
public:
    int portCount() override { return 0; }
    std::string portName(int) override { return {}; }
    bool open(int) override { return false; }
    void close() override {}
    void send(const unsigned char*, std::size_t) override {
        throw std::runtime_error(MidiText::NoOutputOpen);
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

std::unique_ptr<IMidiOutBackend> RtMidiSystem::makeOutput() {
    return std::make_unique<RtOut>(api_);
}
std::unique_ptr<IMidiInBackend> RtMidiSystem::makeInput() {
    return std::make_unique<RtIn>(api_);
}
std::string RtMidiSystem::name() const {
    return RtMidi::getApiName(api_);
}
std::string RtMidiSystem::displayName() const {
    return MidiApiDisplayName(api_);
}
bool RtMidiSystem::offersVirtualPorts() const {
    return api_ != RtMidi::WINDOWS_MM && api_ != RtMidi::RTMIDI_DUMMY;
}

std::string MidiApiDisplayName(RtMidi::Api api) {
    switch (api) {
    case RtMidi::LINUX_ALSA:
        return "ALSA";
    case RtMidi::UNIX_JACK:
        return "JACK";
    case RtMidi::MACOSX_CORE:
        return "CoreMIDI";
    case RtMidi::WINDOWS_MM:
        return "WinMM";
    default:
        return RtMidi::getApiDisplayName(api);
    }
}

std::unique_ptr<IMidiOutBackend> NullMidiSystem::makeOutput() {
    return std::make_unique<NullOut>();
}
std::unique_ptr<IMidiInBackend> NullMidiSystem::makeInput() {
    return std::make_unique<NullIn>();
}

namespace {

// JACK goes through libjack itself, never through RtMidi: RtMidi's JACK input stops for good
// after an unfinished exclusive message, its output waits for ever on a stalled server, and
// its client never learns that its server has gone.
std::unique_ptr<IMidiSystem> makeSystem(RtMidi::Api api) {
#ifdef MORVISH_LIBJACK
    if (api == RtMidi::UNIX_JACK)
        return std::make_unique<JackMidiSystem>(ClientName);
#endif
    return std::make_unique<RtMidiSystem>(api);
}

// True for a system taken even while nothing serves it yet: the libjack ports join a JACK
// server started later by themselves (JackMidiSystem::reachable, DeviceWatch).
bool waitsForServer(RtMidi::Api api) {
#ifdef MORVISH_LIBJACK
    return api == RtMidi::UNIX_JACK;
#else
    (void)api;
    return false;
#endif
}

bool probeSystem(RtMidi::Api api, unsigned& ports) {
#ifdef MORVISH_LIBJACK
    if (api == RtMidi::UNIX_JACK)
        return JackMidiSystem::probe(ports);
#endif
#ifdef MORVISH_ALSA
    // RtMidi prints on the terminal when it cannot open the sequencer; alsa-lib's own
    // messages go to the program's log (LibraryMessages), so the sequencer is tried here first.
    if (api == RtMidi::LINUX_ALSA) {
        snd_seq_t* sequencer = nullptr;
        if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
            return false;
        snd_seq_close(sequencer);
    }
#endif
    return probe(api, ports);
}

// Why an API does not work here, in the user's words.
std::string whyNot(RtMidi::Api api) {
    switch (api) {
    case RtMidi::LINUX_ALSA:
        return "no ALSA sequencer (/dev/snd/seq)";
    case RtMidi::UNIX_JACK:
        return "no JACK server running";
    default:
        return MidiApiDisplayName(api) + " does not start";
    }
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

namespace {

MidiSystemChoice choose(const std::string& inUseBefore) {
    RouteLibraryMessages(); // the probes below must not print on the terminal
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    apis.erase(std::remove(apis.begin(), apis.end(), RtMidi::RTMIDI_DUMMY), apis.end());
    // JACK is offered exactly when the libjack ports are built in, whether RtMidi has it or not.
    const auto jack = std::find(apis.begin(), apis.end(), RtMidi::UNIX_JACK);
#ifdef MORVISH_LIBJACK
    if (jack == apis.end())
        apis.push_back(RtMidi::UNIX_JACK);
#else
    if (jack != apis.end())
        apis.erase(jack);
#endif

    MidiSystemChoice choice;
    if (const char* wanted = std::getenv("MORVISH_MIDI_API"); wanted && *wanted) {
        const std::string name = lowered(wanted);
        std::string valid;
        for (RtMidi::Api api : apis) {
            if (name == RtMidi::getApiName(api)) {
                unsigned ports = 0;
                if (waitsForServer(api) || probeSystem(api, ports))
                    choice.system = makeSystem(api);
                else
                    choice.system = std::make_unique<NullMidiSystem>("MORVISH_MIDI_API asks for " +
                                                                     MidiApiDisplayName(api) +
                                                                     ", but " + whyNot(api));
                return choice;
            }
            valid += (valid.empty() ? "" : ", ") + std::string(RtMidi::getApiName(api));
        }
        choice.warning = "MORVISH_MIDI_API=\"" + std::string(wanted) +
                         "\" names no MIDI system here; the valid names are " + valid +
                         ". The MIDI system is chosen automatically";
    }

    // The system the program ran on before, when it still works here. JACK is taken with no
    // server yet: the server is often started after the program.
    for (RtMidi::Api api : apis) {
        unsigned ports = 0;
        if (lowered(inUseBefore) == RtMidi::getApiName(api) &&
            (waitsForServer(api) || probeSystem(api, ports))) {
            choice.system = makeSystem(api);
            return choice;
        }
    }

    RtMidi::Api firstWorking = RtMidi::UNSPECIFIED;
    std::string trouble;
    for (RtMidi::Api api : apis) {
        unsigned ports = 0;
        if (!probeSystem(api, ports)) {
            trouble += (trouble.empty() ? "" : ", ") + whyNot(api);
            continue;
        }
        if (ports > 0) {
            choice.system = makeSystem(api);
            return choice;
        }
        if (firstWorking == RtMidi::UNSPECIFIED)
            firstWorking = api;
    }
    // With no system working at all, JACK waits for a server to start.
    if (firstWorking == RtMidi::UNSPECIFIED &&
        std::any_of(apis.begin(), apis.end(), waitsForServer))
        firstWorking = RtMidi::UNIX_JACK;
    if (firstWorking != RtMidi::UNSPECIFIED)
        choice.system = makeSystem(firstWorking);
    else
        choice.system =
            std::make_unique<NullMidiSystem>(trouble.empty() ? "no MIDI system" : trouble);
    return choice;
}

} // namespace

MidiSystemChoice ChooseMidiSystem(const std::string& inUseBefore) {
    MidiSystemChoice choice = choose(inUseBefore);
    if (!dynamic_cast<NullMidiSystem*>(choice.system.get()))
        choice.toKeep = choice.system->name();
    return choice;
}

std::unique_ptr<IMidiSystem> CreateDefaultMidiSystem() {
    return ChooseMidiSystem({}).system;
}
