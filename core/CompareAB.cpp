#include "CompareAB.h"

#include <utility>

void CompareAB::Hold(const Values& now, QTime at) {
    heard_ = Heard::B;
    other_ = now;
    aNoticed_ = now;
    aChanged_ = at;
}

void CompareAB::Notice(const Values& now, QTime at) {
    if (!Held())
        return;
    const Values a = A(now);
    if (a != aNoticed_) {
        aNoticed_ = a;
        aChanged_ = at;
    }
}

CompareAB::Values CompareAB::Switch(const Values& now) {
    if (!Held())
        return now;
    heard_ = heard_ == Heard::A ? Heard::B : Heard::A;
    return std::exchange(other_, now);
}

CompareAB::Values CompareAB::A(const Values& now) const {
    return heard_ == Heard::B ? other_ : now;
}

CompareAB::Values CompareAB::B(const Values& now) const {
    return heard_ == Heard::A ? other_ : now;
}

std::vector<int> CompareAB::Differing(const Values& now) const {
    std::vector<int> fields;
    if (!Held())
        return fields;
    for (std::size_t field = 0; field < now.size(); ++field)
        if (now[field] != other_[field])
            fields.push_back(static_cast<int>(field));
    return fields;
}

QString CompareAB::Status(const Values& now) const {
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
