/*
 * Draws small random variations of a group's fields and writes them to the model. Control runs
 * from an amount to its percentage, from there through Reach to a distance in entries, and through
 * Moved to one new entry per field. Mutated works on a copy of the sound, so nothing reaches the
 * model until Apply writes the finished values inside the caller's transaction.
 */
#include "Mutation.h"

#include <algorithm>

namespace Mutation {

int Percent(Amount amount) {
    switch (amount) {
    case Amount::Slight:
        return 5;
    case Amount::Some:
        return 15;
    case Amount::Much:
        return 35;
    }
    // Reached only by a value outside the enum: 0 % gives reach 0, and Moved then returns the
    // entry unchanged.
    return 0;
}

QString Name(Amount amount) {
    switch (amount) {
    case Amount::Slight:
        return QStringLiteral("Slight");
    case Amount::Some:
        return QStringLiteral("Some");
    case Amount::Much:
        return QStringLiteral("Much");
    }
    return {};
}

Amount Named(const QString& name, Amount fallback) {
    for (const Amount amount : Amounts)
        if (name.compare(Name(amount), Qt::CaseInsensitive) == 0)
            return amount;
    return fallback;
}

int Reach(int count, Amount amount) {
    // Rounded half up: 128 entries at 5 % reach 6, two entries at 35 % reach 1.
    return (count * Percent(amount) + 50) / 100;
}

int Moved(int value, int count, int reach, std::mt19937& random) {
    if (count <= 1 || reach <= 0)
        return value;
    // With the value inside the list, at least two entries and a reach of one or more, the window
    // holds a neighbour, so the draw's range is never empty.
    value = std::clamp(value, 0, count - 1);
    // Value 2 of 128 entries with reach 6 gives the window 0 to 8. The draw covers 0 to 7, and
    // results from 2 up shift by one, so 2 is skipped and the other eight entries stay equally
    // likely.
    const int low = std::max(0, value - reach);
    const int high = std::min(count - 1, value + reach);
    // One draw over the window's entries but the current one.
    const int drawn = std::uniform_int_distribution<int>(low, high - 1)(random);
    return drawn >= value ? drawn + 1 : drawn;
}

Sound Mutated(const ParameterModel& model, int group, const Sound& sound, Amount amount,
              std::mt19937& random) {
    Sound out = sound;
    for (const int field : model.fieldsOf(group)) {
        // Kept fields take no draw from the generator.
        if (model.def(field).keptByRandom)
            continue;
        const int count = model.itemCount(field);
        out[field] = Moved(out[field], count, Reach(count, amount), random);
    }
    return out;
}

void Apply(ParameterModel& model, int group, std::span<const int> values) {
    // The shorter of the two lists ends the loop.
    const std::span<const int> fields = model.fieldsOf(group);
    for (std::size_t k = 0; k < fields.size() && k < values.size(); ++k)
        model.change(fields[k], values[k], ChangeOrigin::Program);
}

void MutateGroup(ParameterModel& model, int group, Amount amount, std::mt19937& random) {
    const ParameterModel::Transaction step(model, QStringLiteral("Mutate ") +
                                                      model.groupDef(group).captionText());
    Apply(model, group, Mutated(model, group, Sound::Of(model), amount, random).group(group));
}

void MutateAll(ParameterModel& model, Amount amount, std::mt19937& random) {
    const ParameterModel::Transaction step(model, QStringLiteral("Mutate all groups"));
    // The sound is read again for each group, and the temporary Sound lives until Apply returns,
    // so the values passed stay valid.
    for (int group = 0; group < model.groupCount(); ++group)
        Apply(model, group, Mutated(model, group, Sound::Of(model), amount, random).group(group));
}

} // namespace Mutation
