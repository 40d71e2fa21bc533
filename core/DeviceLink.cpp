/*
 * Turns each look at the system into a state and one action; when that is Open, the state stays as
 * it was until Opened reports the outcome.
 */
#include "DeviceLink.h"

void DeviceLink::Choose(const QString& name) {
    choice_ = name;
    refusals_ = 0;
    state_ = name.isEmpty() ? State::NoneChosen : State::NotListed;
}

DeviceLink::Action DeviceLink::Look(const Seen& seen) {
    if (choice_.isEmpty()) {
        state_ = State::NoneChosen;
        return Action::None;
    }
    if (!seen.reachable) {
        refusals_ = 0;
        state_ = State::NoServer;
        return Action::None;
    }
    if (!seen.listed) {
        refusals_ = 0;
        state_ = State::NotListed;
        return Action::Close;
    }
    if (seen.onIt) {
        refusals_ = 0;
        state_ = State::Connected;
        return Action::None;
    }
    // Every change reported tries again, even once the timed tries have run out.
    return Action::Open;
}

void DeviceLink::Opened(bool connected) {
    if (connected) {
        refusals_ = 0;
        state_ = State::Connected;
        return;
    }
    ++refusals_;
    // The 40th refusal in a row gives GaveUp; the count stays, so a refusal at the next change
    // leads straight there again.
    state_ = refusals_ < RetryLimit ? State::Refused : State::GaveUp;
}
