/*
 * Drains waiting input messages through an NRPN decoder into the model, and turns the running
 * count of lost messages into one report per burst.
 */
#include "session/Reception.h"

#include "core/ParameterModel.h"

#include <algorithm>

void Reception::Take(SessionPorts::Input& input) {
    for (int waiting = input.Waiting(); waiting > 0; --waiting) {
        const auto event = input.Take();
        if (!event)
            break;
        if (event->LostBefore > 0)
            decoder_.Forget(); // what was lost may have been half an address
        if (tap_)
            tap_(*event);
        const auto change = decoder_.Feed(event->MidiMessage, event->Data1, event->Data2, follow_);
        if (!change)
            continue;
        const int field = model_.tweakByNrpn(change->msb, change->lsb);
        if (field != ParameterModel::None)
            model_.set(field, change->value, ChangeOrigin::Instrument);
    }
}

std::optional<std::uint64_t> Reception::Lost(std::uint64_t dropped) {
    const std::int64_t now = clock_.NowMs();
    const bool inBurst = lastLoss_ && now - *lastLoss_ < LossQuietMs;
    // Set within a burst too, so the quiet time runs from the latest loss. Losses passed over
    // there count in the next report: 5 told, 9 within the burst, then 12 in a new one returns 7.
    lastLoss_ = now;
    if (inBurst)
        return std::nullopt;
    const std::uint64_t lost = dropped - std::min(lostBeforeBurst_, dropped);
    lostBeforeBurst_ = dropped;
    return lost;
}
