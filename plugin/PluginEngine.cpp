#include "plugin/PluginEngine.h"

#include "core/DragStep.h"
#include "core/OutputPacer.h"
#include "core/ParameterMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr std::uint8_t ControlChange = 0xB0;
constexpr std::uint32_t SequenceBytes = 9; // three controller changes, no running status

int channelParameterOf(ParameterMap::ChannelBox box) {
    switch (box) {
    case ParameterMap::ChannelBox::Ea1Part1:
        return PluginParameters::ChannelEa1Part1;
    case ParameterMap::ChannelBox::Ea1Part2:
        return PluginParameters::ChannelEa1Part2;
    case ParameterMap::ChannelBox::Er1:
        break;
    }
    return PluginParameters::ChannelEr1;
}

} // namespace

PluginEngine::PluginEngine(double sampleRate) {
    const auto& all = PluginParameters::All();
    for (int i = 0; i < Count; ++i) {
        const auto& d = all[std::size_t(i)];
        values_[std::size_t(i)].store(d.standard);
        minimum_[std::size_t(i)] = d.minimum;
        maximum_[std::size_t(i)] = d.maximum;
    }
    for (auto& row : fieldAt_)
        row.fill(-1);
    int field = 0;
    for (const auto& group : ParameterMap::groups()) {
        for (const auto& f : group.fields) {
            const auto i = std::size_t(field);
            itemCount_[i] = static_cast<int>(ParameterMap::items(f.values).size());
            partChannelParameter_[i] = channelParameterOf(group.channelBox);
            msb_[i] = group.msb;
            lsb_[i] = f.lsb;
            fieldAt_[std::size_t(group.msb)][std::size_t(f.lsb)] = static_cast<std::int16_t>(field);
            ++field;
        }
    }
    SetSampleRate(sampleRate);
}

// Called from the host's threads and from the audio thread itself (LV2 hosts set the
// parameters inside the run call): only the engine's own tables, no allocation.
void PluginEngine::SetParameter(int index, float value) {
    if (index < 0 || index >= Count || std::isnan(value))
        return;
    if (index == PluginParameters::SendAll) {
        if (value >= 0.5f)
            sendAll_.store(true);
        return;
    }
    const auto i = std::size_t(index);
    values_[i].store(PluginParameters::ClampInto(value, minimum_[i], maximum_[i]),
                     std::memory_order_relaxed);
    if (index < FieldCount)
        setAt_[i].store(clock_.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
}

float PluginEngine::Parameter(int index) const {
    if (index < 0 || index >= Count || index == PluginParameters::SendAll)
        return 0.0f;
    return static_cast<float>(value(index));
}

void PluginEngine::Activate() {
    takeAsTheyStand_.store(true);
}

void PluginEngine::Restored() {
    restored_.store(true);
}

void PluginEngine::SetSampleRate(double sampleRate) {
    const double secondsPerByte =
        std::chrono::duration<double>(OutputPacer::WireTimePerByte).count();
    // The cable's time still to run, in the new rate's frames.
    if (sampleRate_ > 0 && sampleRate > 0)
        wireFreeAt_ *= sampleRate / sampleRate_;
    sampleRate_ = sampleRate;
    framesPerByte_ = sampleRate > 0 ? sampleRate * secondsPerByte : 0;
}

int PluginEngine::channelOf(int field) const {
    return value(partChannelParameter_[std::size_t(field)]) - 1;
}

bool PluginEngine::isPartChannel(int channel) const {
    return channel == value(PluginParameters::ChannelEa1Part1) - 1 ||
           channel == value(PluginParameters::ChannelEa1Part2) - 1 ||
           channel == value(PluginParameters::ChannelEr1) - 1;
}

void PluginEngine::takeAsTheyStand() {
    for (int f = 0; f < FieldCount; ++f)
        heard_[std::size_t(f)] = value(f);
    waitingSince_.fill(0);
    wireFreeAt_ = 0;
}

void PluginEngine::wait(int field, std::uint64_t since) {
    auto& waiting = waitingSince_[std::size_t(field)];
    if (waiting == 0)
        waiting = std::max<std::uint64_t>(since, 1);
}

// Every field, in the window's order after those that wait already.
void PluginEngine::waitForAll() {
    const auto now = clock_.fetch_add(FieldCount, std::memory_order_relaxed);
    for (int f = 0; f < FieldCount; ++f)
        wait(f, now + std::uint64_t(f));
}

// The waiting fields, the one waiting longest first. Returns how many.
int PluginEngine::waitingInOrder(std::array<std::uint8_t, FieldCount>& order) const {
    int count = 0;
    for (int f = 0; f < FieldCount; ++f)
        if (waitingSince_[std::size_t(f)] != 0)
            order[std::size_t(count++)] = static_cast<std::uint8_t>(f);
    std::sort(order.begin(), order.begin() + count, [this](std::uint8_t a, std::uint8_t b) {
        return waitingSince_[a] < waitingSince_[b];
    });
    return count;
}

int PluginEngine::Waiting() const {
    return static_cast<int>(std::count_if(waitingSince_.begin(), waitingSince_.end(),
                                          [](std::uint64_t since) { return since != 0; }));
}

// An NRPN controller on one of the parts' channels is the instruments' own: it moves a field
// when it completes a sequence and goes no further. Returns whether the event was taken.
bool PluginEngine::received(const Event& event, Host* host) {
    if (event.size != 3 || event.data == nullptr || (event.data[0] & 0xF0) != ControlChange)
        return false;
    const int number = event.data[1];
    if (number != Nrpn::ControllerMsb && number != Nrpn::ControllerLsb &&
        number != Nrpn::ControllerDataEntry)
        return false;
    if (!isPartChannel(event.data[0] & 0x0F))
        return false;
    const auto change = decoder_.Feed(event.data[0], event.data[1], event.data[2], true);
    if (!change || change->msb < 0 || change->msb > 127 || change->lsb < 0 || change->lsb > 127)
        return true;
    const int field = fieldAt_[std::size_t(change->msb)][std::size_t(change->lsb)];
    if (field < 0)
        return true;
    const int position = DragStep::Clamp(change->value, itemCount_[std::size_t(field)]);
    values_[std::size_t(field)].store(position, std::memory_order_relaxed);
    heard_[std::size_t(field)] = position; // the instrument holds it: nothing goes back
    waitingSince_[std::size_t(field)] = 0;
    if (host)
        host->ParameterMoved(field, static_cast<float>(position));
    return true;
}

void PluginEngine::Run(std::uint32_t frames, std::span<const Event> in, Output& out, Host* host) {
    if (takeAsTheyStand_.exchange(false))
        takeAsTheyStand();
    if (restored_.exchange(false)) {
        takeAsTheyStand();
        if (value(PluginParameters::SendOnOpen) != 0)
            waitForAll();
    }
    if (sendAll_.exchange(false))
        waitForAll();

    // The track's messages, the instruments' changes taken out of them; what passes through
    // has its room first.
    std::uint32_t passingBytes = 0;
    std::array<bool, MaxTrackEvents> passes{};
    const std::size_t looked = std::min(in.size(), passes.size());
    for (std::size_t i = 0; i < looked; ++i) {
        passes[i] = !received(in[i], host);
        if (passes[i])
            passingBytes += BufferBytes(in[i].size);
    }

    // A changed field waits from when it was set: among the fields set since the last block,
    // the one set first goes first.
    for (int f = 0; f < FieldCount; ++f)
        if (value(f) != heard_[std::size_t(f)])
            wait(f, setAt_[std::size_t(f)].load(std::memory_order_relaxed));

    if (frames == 0)
        return;

    const bool paced = value(PluginParameters::DinSpeed) != 0;
    const std::uint32_t lastFrame = frames - 1;
    std::uint32_t written = 0; // the frame of the last message written
    bool full = false;         // the host's buffer refused a message: nothing more this block
    // Writes in time order: a message never goes before the one written last.
    auto write = [&](double frame, const std::uint8_t* data, std::uint32_t size) {
        const auto at = std::max(
            written, static_cast<std::uint32_t>(std::min(std::max(frame, 0.0), double(lastFrame))));
        if (!out.Write(at, data, size)) {
            full = true;
            return false;
        }
        written = at;
        return true;
    };

    // The track's messages up to frame `until` (all of them when `all`); on a DIN cable each
    // holds the wire for its bytes.
    std::size_t next = 0;
    auto passUpTo = [&](double until, bool all) {
        for (; next < looked && !full; ++next) {
            if (!passes[next])
                continue;
            const Event& e = in[next];
            if (!all && double(e.frame) > until)
                break;
            if (!write(double(e.frame), e.data, e.size))
                return;
            if (paced)
                wireFreeAt_ = std::max(wireFreeAt_, double(written)) + e.size * framesPerByte_;
        }
    };

    std::array<std::uint8_t, FieldCount> order{};
    const int count = waitingInOrder(order);
    std::uint32_t room = capacity_ > passingBytes ? capacity_ - passingBytes : 0;
    for (int k = 0; k < count && !full && room >= SequenceBufferBytes; ++k) {
        // The sequence starts when the wire is free; the track's messages before it go first,
        // and on a DIN cable each of them holds the wire a little longer.
        double start = 0;
        if (paced) {
            for (;;) {
                start = std::max(wireFreeAt_, 0.0);
                passUpTo(start, false);
                if (wireFreeAt_ <= start)
                    break;
            }
            if (start >= double(frames))
                break;
        } else {
            passUpTo(0, false);
        }
        if (full)
            break;

        const int field = order[std::size_t(k)];
        const auto f = std::size_t(field);
        const int position = value(field);
        const auto messages = Nrpn::Encode(channelOf(field), msb_[f], lsb_[f],
                                           Nrpn::WireValue(position, itemCount_[f]));
        const double step = paced ? 3 * framesPerByte_ : 0; // a message's time on the wire
        bool whole = true;
        for (std::size_t m = 0; m < messages.size() && whole; ++m) {
            const std::uint8_t bytes[3] = {messages[m].status, messages[m].data1,
                                           messages[m].data2};
            whole = write(start + double(m) * step, bytes, 3);
        }
        if (!whole)
            break; // it waits, and goes whole in a later block
        heard_[f] = position;
        waitingSince_[f] = 0;
        room -= SequenceBufferBytes;
        if (paced)
            wireFreeAt_ = start + SequenceBytes * framesPerByte_;
    }
    passUpTo(0, true);
    wireFreeAt_ = std::max(wireFreeAt_ - double(frames), 0.0);
}
