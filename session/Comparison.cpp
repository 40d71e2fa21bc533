#include "session/Comparison.h"

Comparison::Comparison(ParameterModel& model, std::function<QTime()> clock, QObject* parent)
    : QObject(parent), model_(model), clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] { return QTime::currentTime(); };
    connect(&model_, &ParameterModel::valueChanged, this,
            [this](int, int, int, ChangeOrigin origin) {
                if (!compare_.Held())
                    return;
                showStatus();
                // A change from an instrument or the host is no step: A's change is noted as
                // it comes.
                if (FromOutside(origin))
                    notice();
            });
    // An edit while A is heard changes A; noted when its step ends.
    connect(&model_, &ParameterModel::stepFinished, this, [this] { notice(); });
}

void Comparison::Hold() {
    compare_.Hold(Sound::Of(model_), clock_());
    showStatus();
}

Sound Comparison::Switch() {
    const Sound other = compare_.Switch(Sound::Of(model_));
    showStatus();
    return other;
}

std::optional<Comparison::HeldSound> Comparison::A() const {
    if (!compare_.Held())
        return std::nullopt;
    return HeldSound{compare_.A(Sound::Of(model_)), compare_.AChanged()};
}

void Comparison::notice() {
    compare_.Notice(Sound::Of(model_), clock_());
}

void Comparison::showStatus() {
    const QString status = Status();
    if (status == status_)
        return;
    status_ = status;
    emit statusChanged(status);
}
