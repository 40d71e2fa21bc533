/*
 * Keeps the sound that is not heard; the caller passes the heard one in on each call, and A and B
 * are worked out from which side that is.
 */
#include "CompareAB.h"

#include <utility>

void CompareAB::Hold(const Sound& now, QTime at) {
    heard_ = Heard::B;
    other_ = now;
    aNoticed_ = now;
    aChanged_ = at;
}

void CompareAB::Notice(const Sound& now, QTime at) {
    if (!Held())
        return;
    const Sound a = A(now);
    // After a switch the same A is found on the other side and compares equal, so its time stays;
    // only a changed value moves it.
    if (a != aNoticed_) {
        aNoticed_ = a;
        aChanged_ = at;
    }
}

Sound CompareAB::Switch(const Sound& now) {
    if (!Held())
        return now;
    heard_ = heard_ == Heard::A ? Heard::B : Heard::A;
    return std::exchange(other_, now);
}

Sound CompareAB::A(const Sound& now) const {
    return heard_ == Heard::B ? other_ : now;
}

Sound CompareAB::B(const Sound& now) const {
    return heard_ == Heard::A ? other_ : now;
}

std::vector<int> CompareAB::Differing(const Sound& now) const {
    if (!Held())
        return {};
    return now.Differing(other_);
}

QString CompareAB::Status(const Sound& now) const {
    switch (heard_) {
    case Heard::Nothing:
        break;
    case Heard::A:
        return QStringLiteral("A");
    case Heard::B:
        return now == other_ ? QStringLiteral("B") : QStringLiteral("B (edited)");
    }
    return {};
}
