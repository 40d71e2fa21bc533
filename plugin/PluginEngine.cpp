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
    for (int i = 0; i < Count; ++i)
        values_[std::size_t(i)].store(all[std::size_t(i)].standard);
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

void PluginEngine::SetParameter(int index, float value) {
    if (index < 0 || index >= Count)
        return;
    if (index == PluginParameters::SendAll) {
        if (value >= 0.5f)
            sendAll_.store(true);
        return;
    }
    values_[std::size_t(index)].store(PluginParameters::Clamp(index, value),
                                      std::memory_order_relaxed);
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

void PluginEngine::wait(int field) {
    auto& since = waitingSince_[std::size_t(field)];
    if (since == 0)
        since = nextTicket_++;
}

void PluginEngine::waitForAll() {
    for (int f = 0; f < FieldCount; ++f)
        wait(f);
}

int PluginEngine::oldestWaiting() const {
    int oldest = -1;
    for (int f = 0; f < FieldCount; ++f) {
        const auto since = waitingSince_[std::size_t(f)];
        if (since != 0 && (oldest < 0 || since < waitingSince_[std::size_t(oldest)]))
            oldest = f;
    }
    return oldest;
}

int PluginEngine::Waiting() const {
    return static_cast<int>(std::count_if(waitingSince_.begin(), waitingSince_.end(),
                                          [](std::uint32_t since) { return since != 0; }));
}

// An NRPN controller on one of the parts' channels is the instruments' own: it moves a field
// when it completes a sequence and goes no further. Returns whether the event was taken.
bool PluginEngine::received(const Event& event, Host* host) {
    if (event.size != 3 || (event.data[0] & 0xF0) != ControlChange)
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

// Puts the sequences of the oldest waiting fields into outgoing_, as many as `room` bytes of
// the host's buffer and the DIN cable allow. Returns the buffer bytes used.
std::uint32_t PluginEngine::placeSequences(std::uint32_t frames, std::uint32_t room) {
    const bool paced = value(PluginParameters::DinSpeed) != 0;
    const double last = frames > 0 ? double(frames - 1) : 0.0;
    std::uint32_t used = 0;
    outgoingCount_ = 0;
    while (used + SequenceBufferBytes <= room) {
        const int field = oldestWaiting();
        if (field < 0)
            break;
        double start = 0;
        if (paced) {
            start = std::max(wireFreeAt_, 0.0);
            if (start >= double(frames) && frames > 0)
                break;
            wireFreeAt_ = start + SequenceBytes * framesPerByte_;
        }
        const auto f = std::size_t(field);
        const int position = value(field);
        const auto messages = Nrpn::Encode(channelOf(field), msb_[f], lsb_[f],
                                           Nrpn::WireValue(position, itemCount_[f]));
        for (std::size_t m = 0; m < messages.size(); ++m) {
            const double at = paced ? std::min(start + double(3 * m) * framesPerByte_, last) : 0;
            outgoing_[outgoingCount_++] = {static_cast<std::uint32_t>(at), messages[m]};
        }
        heard_[f] = position;
        waitingSince_[f] = 0;
        used += SequenceBufferBytes;
    }
    return used;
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
    std::uint32_t passing = 0;
    std::uint32_t passingBytes = 0;
    std::array<bool, 512> passes{};
    const std::size_t looked = std::min(in.size(), passes.size());
    for (std::size_t i = 0; i < looked; ++i) {
        passes[i] = !received(in[i], host);
        if (passes[i]) {
            ++passing;
            passingBytes += BufferBytes(in[i].size);
        }
    }

    for (int f = 0; f < FieldCount; ++f)
        if (value(f) != heard_[std::size_t(f)])
            wait(f);
    if (Waiting() == 0)
        nextTicket_ = 1;

    const std::uint32_t room = capacity_ > passingBytes ? capacity_ - passingBytes : 0;
    placeSequences(frames, room);

    // Both in time order, merged; a sequence's three messages are never parted by the
    // track's.
    std::size_t next = 0;
    std::uint32_t o = 0;
    auto writePassing = [&](std::uint32_t before, bool all) {
        for (; next < looked; ++next) {
            if (!passes[next])
                continue;
            const Event& e = in[next];
            if (!all && e.frame >= before)
                break;
            out.Write(std::min(e.frame, frames > 0 ? frames - 1 : 0), e.data, e.size);
            if (value(PluginParameters::DinSpeed) != 0)
                wireFreeAt_ = std::max(wireFreeAt_, double(e.frame)) + e.size * framesPerByte_;
        }
    };
    while (o < outgoingCount_) {
        writePassing(outgoing_[o].frame + 1, false);
        for (int m = 0; m < 3; ++m, ++o) {
            const auto& message = outgoing_[o].message;
            const std::uint8_t bytes[3] = {message.status, message.data1, message.data2};
            out.Write(outgoing_[o].frame, bytes, 3);
        }
    }
    writePassing(0, true);
    wireFreeAt_ = std::max(wireFreeAt_ - double(frames), 0.0);
}
