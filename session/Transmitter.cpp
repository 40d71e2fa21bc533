#include "session/Transmitter.h"

#include "core/Nrpn.h"

#include <utility>

Transmitter::Transmitter(ParameterModel& model, const Channels& channels, Output output,
                         QObject* parent)
    : QObject(parent), model_(model), channels_(channels), output_(std::move(output)) {
    connect(&model_, &ParameterModel::written, this, &Transmitter::written);
}

void Transmitter::Run(const std::function<void()>& command) {
    if (depth_ == 0)
        failure_ = nullptr;
    ++depth_;
    std::exception_ptr own;
    try {
        command();
    } catch (...) {
        own = std::current_exception();
    }
    if (--depth_ > 0) {
        if (own)
            std::rethrow_exception(own);
        return;
    }
    // The send that failed first is the one reported; the command's own error came after it.
    if (std::exception_ptr failure = std::exchange(failure_, nullptr))
        std::rethrow_exception(failure);
    if (own)
        std::rethrow_exception(own);
}

void Transmitter::Send(int field) {
    if (depth_ == 0) {
        out(field);
        return;
    }
    if (failure_)
        return;
    try {
        out(field);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void Transmitter::SendGroup(int group) {
    for (const int field : model_.fieldsOf(group))
        Send(field);
}

void Transmitter::SendAll() {
    for (int group = 0; group < model_.groupCount(); ++group)
        SendGroup(group);
}

void Transmitter::Moved(int field, bool qualifies) {
    if (SendsWhileMoving(qualifies))
        Send(field);
}

void Transmitter::TurnEnded(int field) {
    if (!continuousFire_)
        Send(field);
}

void Transmitter::written(int field, ChangeOrigin origin) {
    // The program's own writes outside a command only move the value (New, a field's position
    // set by code); the user's edits go by the drag's rules; an instrument's and a host's never.
    if (origin == ChangeOrigin::Program && depth_ > 0)
        Send(field);
}

void Transmitter::out(int field) {
    const auto& group = model_.groupDef(model_.groupOf(field));
    const auto messages =
        Nrpn::Encode(channels_.of(group), group.msb, model_.def(field).lsb,
                     Nrpn::WireValue(model_.value(field), model_.itemCount(field)));
    for (const auto& m : messages)
        output_(m.status, m.data1, m.data2);
}
