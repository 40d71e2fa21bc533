/*
 * Copies sounds out of and into the model, compares them, and finds each group's stretch within
 * the flat array of values. Of, Differing and ApplyTo go by field number alone; Layout and
 * groupStarts walk the parameter map in its order, which must be the model's numbering too.
 */
#include "Sound.h"

namespace {

// The first field of each group, and one past the last group's fields.
const std::vector<int>& groupStarts() {
    static const std::vector<int> starts = [] {
        // Running sums: groups of 3 and 2 fields would give 0, 3, 5. The extra last entry lets the
        // final group find its end like the others.
        std::vector<int> out{0};
        for (const auto& g : ParameterMap::groups())
            out.push_back(out.back() + int(g.fields.size()));
        return out;
    }();
    return starts;
}

} // namespace

Sound Sound::Of(const ParameterModel& model) {
    Sound sound;
    for (int field = 0; field < Count; ++field)
        sound[field] = model.value(field);
    return sound;
}

Sound Sound::Layout() {
    Sound sound;
    int field = 0;
    for (const auto& g : ParameterMap::groups())
        for (const auto& f : g.fields)
            sound[field++] = ParameterMap::layoutValue(f);
    return sound;
}

int Sound::FirstField(int group) {
    return groupStarts()[std::size_t(group)];
}

std::span<const int> Sound::group(int group) const {
    const std::vector<int>& starts = groupStarts();
    const int first = starts[std::size_t(group)];
    return std::span<const int>(values_).subspan(
        std::size_t(first), std::size_t(starts[std::size_t(group) + 1] - first));
}

// The span points into this Sound, so writes through it change the sound, and it must not outlive
// it.
std::span<int> Sound::group(int group) {
    const std::vector<int>& starts = groupStarts();
    const int first = starts[std::size_t(group)];
    return std::span<int>(values_).subspan(std::size_t(first),
                                           std::size_t(starts[std::size_t(group) + 1] - first));
}

std::vector<int> Sound::Differing(const Sound& other) const {
    std::vector<int> fields;
    for (int field = 0; field < Count; ++field)
        if ((*this)[field] != other[field])
            fields.push_back(field);
    return fields;
}

std::vector<int> Sound::ApplyTo(ParameterModel& model, const QString& text,
                                ChangeOrigin origin) const {
    std::vector<int> changed;
    // The transaction has to be a named object that lives through the loop, so that all the sets
    // fall inside one step.
    const ParameterModel::Transaction step(model, text, origin);
    for (int field = 0; field < Count; ++field)
        if (model.set(field, (*this)[field], origin))
            changed.push_back(field);
    return changed;
}
