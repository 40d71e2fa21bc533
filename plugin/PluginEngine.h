#pragma once

#include "core/Nrpn.h"
#include "plugin/PluginParameters.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

// What the plugin does with a block: the fields' values as the host sets them, the NRPN
// sequences of those that changed out to the instruments, the messages of the track through
// and the instruments' own changes back into the fields.
//
// The parameters may be set from any thread, the audio thread too; SetParameter and Run only
// move bytes: they allocate nothing, wait on nothing and call no Qt.
//
// A field that changed waits until its sequence goes out, holding only its latest value, in
// the order the fields changed. A sequence goes out whole in one block or waits for the next:
// when the block's output has no room left for it, when the host's buffer refused a message
// (nothing more is written in that block; a sequence that did not go whole goes again whole),
// or when a DIN cable would still be busy (with "Limit to DIN MIDI speed" on). The block's
// messages are written in time order, a sequence's three never parted by the track's. Nothing
// goes out for the values a host starts with or puts back from a saved project: those are
// taken as they are, and a project that opens sends its whole sound once when "Send the sound
// when the project opens" is on. A block of no frames has no time to write at: it only takes
// the instruments' changes and the values as they stand.
class PluginEngine {
public:
    static constexpr int Count = PluginParameters::Count;
    static constexpr int FieldCount = PluginParameters::FieldCount;
    // The bytes of one message in an LV2 host's buffer: its event header and its data, padded.
    static constexpr std::uint32_t MessageOverhead = 16;
    static std::uint32_t BufferBytes(std::uint32_t size) {
        return (MessageOverhead + size + 7) / 8 * 8;
    }
    // One NRPN sequence in a host's buffer.
    static constexpr std::uint32_t SequenceBufferBytes = 3 * 24;
    // The room a whole sound and a block's worth of the track's messages need.
    static constexpr std::uint32_t WholeSoundBufferBytes = 32768;

    // The most track messages a block looks at; any after them are dropped.
    static constexpr std::size_t MaxTrackEvents = 512;

    struct Event {
        std::uint32_t frame;
        std::uint32_t size;
        const std::uint8_t* data;
    };

    // Where the block's messages go, in time order.
    class Output {
    public:
        virtual ~Output() = default;
        // False when the host's buffer took no more.
        virtual bool Write(std::uint32_t frame, const std::uint8_t* data, std::uint32_t size) = 0;
    };

    // Told when an instrument moved a field, so that the host's parameter follows.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void ParameterMoved(int index, float value) = 0;
    };

    explicit PluginEngine(double sampleRate);

    // Any thread. A value outside the parameter's range is clamped into it; NaN is passed over.
    void SetParameter(int index, float value);
    float Parameter(int index) const;
    // The host starts (or starts again): the next block takes the values as they stand.
    void Activate();
    // A saved state was put back.
    void Restored();

    // The audio thread, outside Run.
    void SetSampleRate(double sampleRate);
    // How many bytes one block's output holds, counted as BufferBytes counts them.
    void SetOutputCapacity(std::uint32_t bytes) { capacity_ = bytes; }

    // The audio thread: one block of `frames` frames with the track's messages `in` (in time
    // order).
    void Run(std::uint32_t frames, std::span<const Event> in, Output& out, Host* host = nullptr);

    // How many fields wait to go out (the audio thread's view).
    int Waiting() const;

private:
    int value(int index) const {
        return values_[std::size_t(index)].load(std::memory_order_relaxed);
    }
    int channelOf(int field) const;
    bool isPartChannel(int channel) const;
    void takeAsTheyStand();
    void wait(int field, std::uint64_t since);
    void waitForAll();
    int waitingInOrder(std::array<std::uint8_t, FieldCount>& order) const;
    bool received(const Event& event, Host* host);

    std::array<std::atomic<int>, Count> values_;
    std::array<int, FieldCount> heard_{}; // the value the instruments last heard
    // When each field was last set, and when each began to wait (0: not waiting), on one
    // clock that every thread's SetParameter moves on.
    std::array<std::atomic<std::uint64_t>, FieldCount> setAt_{};
    std::atomic<std::uint64_t> clock_{1};
    std::array<std::uint64_t, FieldCount> waitingSince_{};
    std::array<int, Count> minimum_{};
    std::array<int, Count> maximum_{};
    std::array<int, FieldCount> itemCount_{};
    std::array<int, FieldCount> partChannelParameter_{};
    std::array<int, FieldCount> msb_{};
    std::array<int, FieldCount> lsb_{};
    std::array<std::array<std::int16_t, 128>, 128> fieldAt_{}; // by NRPN MSB and LSB; -1 none
    Nrpn::Decoder decoder_;
    std::atomic<bool> takeAsTheyStand_{true};
    std::atomic<bool> restored_{false};
    std::atomic<bool> sendAll_{false};
    std::uint32_t capacity_ = WholeSoundBufferBytes;
    double sampleRate_ = 0;
    double framesPerByte_ = 0;
    double wireFreeAt_ = 0; // frames from the block's start; the DIN cable is busy till then
};
