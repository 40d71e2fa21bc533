/*
 * Blends two sounds or patches field by field and puts the mix into the parameter model. A Source
 * is turned into list entries for the fields of the target, one group or all, and Blend keeps both
 * ends beside the field numbers, index by index. At, Standing and Apply all compute through
 * Between, so what is previewed, recognised and applied agrees for the same percent. The ends are
 * fixed when a Blend is built; later changes of the model do not move them.
 */
#include "Morph.h"

#include "core/DragStep.h"
#include "core/Errors.h"
#include "core/PatchLibrary.h"
#include "core/PatchString.h"

#include <algorithm>

namespace Morph {

namespace {

constexpr const char* PatchForAllGroups =
    "%1 is a patch of one %2: choose a group of that kind to morph with it, not all groups";
constexpr const char* PatchOfAnotherKind =
    "%1 is a patch of one %2: it does not fit %3, which is an %4";
constexpr const char* PatchOfNoKind = "%1 fits no group: its length is that of no group's patch";

} // namespace

Source OfValues(const QString& name, const Sound& sound) {
    return {name, sound, {}};
}

// The missing `whole` is what sends EntriesFor down the patch branch.
Source OfPatch(const QString& name, const QString& patch) {
    return {name, std::nullopt, patch};
}

// A list not named here counts as words and jumps instead of gliding, so a new numeric list must
// be added.
bool HoldsWords(ParameterMap::ValueList list) {
    using L = ParameterMap::ValueList;
    return list != L::Num128 && list != L::Num64 && list != L::Num101;
}

int Between(int from, int to, int percent, bool words) {
    percent = std::clamp(percent, 0, 100);
    if (words)
        return percent < 50 ? from : to;
    // From 10 to 20 at 25 percent, scaled is 250 and steps 3, giving 13. From 20 to 10 it is -250
    // and -3, giving 17. The sign is handled apart because integer division cuts towards zero:
    // -250 + 50 over 100 would give only -2.
    const int scaled = (to - from) * percent;
    // Rounded to the nearest entry; half an entry goes on towards `to`.
    const int steps = scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100);
    return from + steps;
}

std::vector<int> FieldsOf(const ParameterModel& model, int target) {
    std::vector<int> fields;
    if (target == AllGroups) {
        for (int field = 0; field < ParameterModel::Count; ++field)
            fields.push_back(field);
        return fields;
    }
    const auto members = model.fieldsOf(target);
    fields.assign(members.begin(), members.end());
    return fields;
}

std::vector<int> EntriesFor(const ParameterModel& model, const Source& source, int target) {
    const std::vector<int> fields = FieldsOf(model, target);
    std::vector<int> entries;
    entries.reserve(fields.size());
    if (source.whole) {
        for (const int field : fields)
            entries.push_back(
                DragStep::Clamp((*source.whole)[std::size_t(field)], model.itemCount(field)));
        return entries;
    }
    const PatchLibrary::Kind kind = PatchLibrary::KindOfValue(source.patch);
    const QString kindName = PatchLibrary::KindName(kind);
    if (kind == PatchLibrary::Kind::Other)
        throw EMorvishError(QString::fromLatin1(PatchOfNoKind).arg(source.name).toStdString());
    if (target == AllGroups)
        throw EMorvishError(
            QString::fromLatin1(PatchForAllGroups).arg(source.name, kindName).toStdString());
    // Asked only after all groups has been ruled out, since that target is no single group with a
    // kind.
    const PatchLibrary::Kind targetKind = PatchLibrary::KindOfGroup(target);
    if (kind != targetKind)
        throw EMorvishError(QString::fromLatin1(PatchOfAnotherKind)
                                .arg(source.name, kindName, model.groupDef(target).captionText(),
                                     PatchLibrary::KindName(targetKind))
                                .toStdString());
    // Pairs carry no field number: the k-th pair belongs to the k-th field in the model's order
    // for the group.
    int k = 0;
    for (const int field : fields) {
        // The kind is the patch's length, so every field has its pair.
        const int number = PatchPair(source.patch, k++).value_or(model.value(field));
        entries.push_back(DragStep::Clamp(number, model.itemCount(field)));
    }
    return entries;
}

// Both ends are read for the same target, so their entries line up with fields_. A source that
// does not fit throws from here, and no half-built Blend remains.
Blend::Blend(const ParameterModel& model, const Source& from, const Source& to, int target)
    : target_(target), fields_(FieldsOf(model, target)), from_(EntriesFor(model, from, target)),
      to_(EntriesFor(model, to, target)) {
    for (const int field : fields_)
        words_.push_back(HoldsWords(model.def(field).values));
}

std::vector<int> Blend::At(int percent) const {
    std::vector<int> entries(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i)
        entries[i] = Between(from_[i], to_[i], percent, words_[i]);
    return entries;
}

// Finds a percent whose mix equals what the model holds now, or nothing once a field differs from
// every mix. Rounding lets many percents share one mix: a lone numeric field from 0 to 1 stays 0
// from 0 to 49. The search therefore starts at `hint` and goes outwards, so a position that still
// fits is kept.
std::optional<int> Blend::Standing(const ParameterModel& model, int hint) const {
    const auto holds = [&](int percent) {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (model.value(fields_[i]) != Between(from_[i], to_[i], percent, words_[i]))
                return false;
        return true;
    };
    hint = std::clamp(hint, 0, 100);
    for (int distance = 0; distance <= 100; ++distance) {
        // With hint 50 the order is 50, 49, 51, 48 and so on: the lower one wins a tie. Distances
        // up to 100 reach the whole range even from a hint at either end.
        for (const int percent : {hint - distance, hint + distance})
            if (percent >= 0 && percent <= 100 && holds(percent))
                return percent;
    }
    return std::nullopt;
}

void Blend::Apply(ParameterModel& model, int percent) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        model.change(fields_[i], Between(from_[i], to_[i], percent, words_[i]),
                     ChangeOrigin::Program);
}

} // namespace Morph
