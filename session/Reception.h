#pragma once

#include "core/Nrpn.h"
#include "session/SessionPorts.h"

#include <cstdint>
#include <functional>
#include <optional>

class ParameterModel;

// What comes back from the instruments: NRPN values decoded into the model (as changes from
// the instrument, which send nothing), and the rule for telling of lost messages.
class Reception {
public:
    // A burst of losses lasts until this long passes without a loss; each burst is told once.
    static constexpr std::int64_t LossQuietMs = 2000;

    Reception(ParameterModel& model, const SessionPorts::Clock& clock)
        : model_(model), clock_(clock) {}

    // The "Continuous Update" switch: while off, addresses are followed but no value is taken.
    void SetFollow(bool follow) { follow_ = follow; }
    bool Follow() const { return follow_; }
    // Sees every message taken, before it is decoded (the monitor); none when empty.
    void SetTap(std::function<void(const TMyMidiEvent&)> tap) { tap_ = std::move(tap); }

    // Takes the messages that wait now, and only those: under a flood the queue refills as
    // fast as it drains, and what arrives meanwhile is taken on the next call.
    void Take(SessionPorts::Input& input);

    // Messages were lost (the input's count is `dropped` since it opened). Returns the number
    // lost since the last burst told, when this loss starts a new burst; none within a burst.
    // The count is never below zero when the input has reopened since (its count restarted).
    std::optional<std::uint64_t> Lost(std::uint64_t dropped);

    // The NRPN address in force on channel index `channel` (0..15).
    const Nrpn::ChannelAddresses::Address& Address(int channel) const {
        return decoder_.Address(channel);
    }

private:
    ParameterModel& model_;
    const SessionPorts::Clock& clock_;
    Nrpn::Decoder decoder_;
    bool follow_ = true;
    std::function<void(const TMyMidiEvent&)> tap_;
    std::optional<std::int64_t> lastLoss_;
    std::uint64_t lostBeforeBurst_ = 0;
};
