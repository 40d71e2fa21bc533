/*
 * Queues short messages and releases them at the pace of a modelled cable. An offered message
 * passes through collect, which gathers NRPN sequences in collecting_ and puts the rest in plain_.
 * Then send moves what the wire can take into the caller's vector, and busyUntil_ carries the
 * wire's state from one call to the next.
 */
#include "OutputPacer.h"

#include "Nrpn.h"

#include <algorithm>

namespace {

bool isController(const OutputPacer::Message& m, int number) {
    return (m.status & 0xF0) == 0xB0 && m.data1 == number;
}

} // namespace

void OutputPacer::SetPaced(bool paced) {
    paced_ = paced;
}

// busyUntil_ stays as it is: bytes already handed out still occupy the wire, so what is offered
// next waits for them.
void OutputPacer::Clear() {
    collecting_.clear();
    plain_.clear();
    sequences_.clear();
}

void OutputPacer::put(const Message& message, Time now, std::vector<Message>& due) {
    due.push_back(message);
    // An idle wire starts at now, since unused time is not saved up; a busy one goes on from where
    // it ends. A message takes 3 * 328 = 984 us, so a sequence put at 0 keeps the wire busy until
    // 2952.
    const Time start = busyUntil_ ? std::max(*busyUntil_, now) : now;
    busyUntil_ = start + WireTimePerByte * 3;
}

void OutputPacer::endCollecting() {
    // A sequence broken off goes out as it was offered, in order with the other messages.
    plain_.insert(plain_.end(), collecting_.begin(), collecting_.end());
    collecting_.clear();
}

void OutputPacer::collect(const Message& message) {
    const std::size_t have = collecting_.size();
    const bool sameChannel = have == 0 || collecting_.front().status == message.status;
    if (isController(message, Nrpn::ControllerMsb)) {
        if (have > 0)
            endCollecting();
        collecting_.push_back(message);
        return;
    }
    if (isController(message, Nrpn::ControllerLsb) && have == 1 && sameChannel) {
        collecting_.push_back(message);
        return;
    }
    if (isController(message, Nrpn::ControllerDataEntry) && have == 2 && sameChannel) {
        const Sequence next{message.status, collecting_[0].data2, collecting_[1].data2,
                            message.data2};
        collecting_.clear();
        const auto same =
            std::find_if(sequences_.begin(), sequences_.end(), [&](const Sequence& s) {
                return s.status == next.status && s.msb == next.msb && s.lsb == next.lsb;
            });
        if (same != sequences_.end())
            same->value = next.value;
        else
            sequences_.push_back(next);
        return;
    }
    // Whatever does not continue the sequence breaks it off. The broken start enters plain_ ahead
    // of this message, which keeps the order offered. A data entry with no address before it ends
    // up here too.
    endCollecting();
    plain_.push_back(message);
}

void OutputPacer::Offer(const Message& message, Time now, std::vector<Message>& due) {
    if (!paced_) {
        // Anything still waiting from before the pacing was turned off goes first.
        endCollecting();
        Take(now, due);
        due.push_back(message);
        return;
    }
    collect(message);
    send(now, due);
}

void OutputPacer::Take(Time now, std::vector<Message>& due) {
    // Between offers a sequence is never left half offered; what is, was broken off.
    endCollecting();
    send(now, due);
}

void OutputPacer::send(Time now, std::vector<Message>& due) {
    if (!paced_) {
        due.insert(due.end(), plain_.begin(), plain_.end());
        plain_.clear();
        for (const Sequence& s : sequences_)
            for (const auto& m : Nrpn::Encode(s.status & 0x0F, s.msb, s.lsb, s.value))
                due.push_back({m.status, m.data1, m.data2});
        sequences_.clear();
        return;
    }
    // put moves busyUntil_ past now, so one call releases at most one plain message or one whole
    // sequence; the rest waits for a later call.
    while (wireFree(now)) {
        if (!plain_.empty()) {
            put(plain_.front(), now, due);
            plain_.pop_front();
        } else if (!sequences_.empty()) {
            const Sequence s = sequences_.front();
            sequences_.pop_front();
            // The three messages leave together: nothing comes between them.
            for (const auto& m : Nrpn::Encode(s.status & 0x0F, s.msb, s.lsb, s.value))
                put({m.status, m.data1, m.data2}, now, due);
        } else {
            break;
        }
    }
}

std::optional<OutputPacer::Time> OutputPacer::NextDue() const {
    if (!collecting_.empty())
        return Time{0};
    if (plain_.empty() && sequences_.empty())
        return std::nullopt;
    return busyUntil_.value_or(Time{0});
}
