/*
 * Breeds rounds of variants of one group's sound and writes a chosen one into the model. The
 * rounds form a stack whose last entry is the current one: next reads its marked variants and
 * pushes their offspring, and back pops it. The rounds only read the model; the static Preview and
 * Keep change it, both through SetAll, which separates setting a value from sending it. The model
 * is held by reference and must outlive the object.
 */
#include "ExploreRounds.h"

#include "core/PatchString.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Sets every field of the group to `values`, so the fields always show the whole sound, and
// sends those for which `needsSend` holds, in child order. After a failed send the rest are not
// sent, and that one failure is thrown once every value is set (as undo does).
template <class NeedsSend>
void SetAll(ParameterModel& model, int group, std::span<const int> values,
            const GroupCommands::Send& send, NeedsSend needsSend) {
    const std::span<const int> fields = model.fieldsOf(group);
    std::exception_ptr failure;
    // The loop goes on after a failure because the values must still be set; only the sending
    // stops. The shorter of the two lists sets the end.
    for (std::size_t k = 0; k < fields.size() && k < values.size(); ++k) {
        const bool changed = model.set(fields[k], values[k], ChangeOrigin::Program);
        if (failure || !needsSend(k, changed))
            continue;
        try {
            send(fields[k]);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

ExploreRounds::ExploreRounds(const ParameterModel& model, int group, Values before,
                             Mutation::Amount amount, unsigned seed)
    : model_(model), group_(group), before_(std::move(before)), amount_(amount), random_(seed) {
    Round first;
    // The parameter before has been moved from by now, so the member is read. The variants draw
    // from one generator in turn, which makes their order part of what a seed yields.
    for (int i = 0; i < VariantCount; ++i)
        first.variants.push_back(Mutation::Mutated(model_, group_, before_, amount_, random_));
    first.marks.assign(VariantCount, false);
    rounds_.push_back(std::move(first));
}

bool ExploreRounds::anyMarked() const {
    return std::ranges::any_of(round().marks, [](bool m) { return m; });
}

bool ExploreRounds::next() {
    std::vector<Values> parents;
    for (int i = 0; i < VariantCount; ++i)
        if (marked(i))
            parents.push_back(variant(i));
    if (parents.empty())
        return false;
    // The new round is built apart and pushed last, because marked and variant read the round on
    // top of the stack.
    Round bred;
    for (int i = 0; i < VariantCount; ++i)
        bred.variants.push_back(
            Mutation::Mutated(model_, group_, Recombined(parents, random_), BreedAmount, random_));
    bred.marks.assign(VariantCount, false);
    rounds_.push_back(std::move(bred));
    return true;
}

// The generator is not wound back, so breeding again from the same marks goes on with fresh random
// numbers.
void ExploreRounds::back() {
    if (canGoBack())
        rounds_.pop_back();
}

ExploreRounds::Values ExploreRounds::Recombined(std::span<const Values> parents,
                                                std::mt19937& random) {
    // The parents must not be empty and must all be as long as the first. A single parent is
    // returned as it is, without drawing a number.
    Values child = parents.front();
    if (parents.size() < 2)
        return child;
    std::uniform_int_distribution<std::size_t> pick(0, parents.size() - 1);
    for (std::size_t k = 0; k < child.size(); ++k)
        child[k] = parents[pick(random)][k];
    return child;
}

std::vector<PatchLibrary::Patch> ExploreRounds::patches(const QString& name) const {
    std::vector<PatchLibrary::Patch> out;
    for (int i = 0; i < VariantCount; ++i)
        out.push_back({QStringLiteral("%1 %2").arg(name).arg(i + 1), BuildPatchString(variant(i))});
    return out;
}

QString ExploreRounds::changes(int index) const {
    const std::span<const int> fields = model_.fieldsOf(group_);
    const Values& values = variant(index);
    QStringList parts;
    // The comparison is with the sound from before the first round, not with the parents, so small
    // changes add up over the rounds.
    for (std::size_t k = 0; k < fields.size(); ++k)
        if (values[k] != before_[k])
            parts.append(latin1(model_.def(fields[k]).label) + QLatin1Char(' ') +
                         model_.itemText(fields[k], values[k]));
    return parts.isEmpty() ? QStringLiteral("no change") : parts.join(QStringLiteral(", "));
}

void ExploreRounds::Preview(ParameterModel& model, int group, std::span<const int> values,
                            const GroupCommands::Send& send) {
    // Outside a transaction the program's writes are no step of the history.
    SetAll(model, group, values, send, [](std::size_t, bool changed) { return changed; });
}

void ExploreRounds::Keep(ParameterModel& model, int group, std::span<const int> before,
                         std::span<const int> kept, const GroupCommands::Send& send) {
    const std::span<const int> fields = model.fieldsOf(group);
    // What the group shows must be read before the old values go back in, as it decides below what
    // to send.
    const Values shown = Mutation::ValuesOf(model, group);
    // The sound from before is put back unsent, so that the step runs from it to the kept one.
    for (std::size_t k = 0; k < fields.size() && k < before.size(); ++k)
        model.set(fields[k], before[k], ChangeOrigin::Program);
    // The transaction opens only after the old values are back, so the step holds just the way
    // from them to the kept ones.
    const ParameterModel::Transaction step(model, QStringLiteral("Explore ") +
                                                      latin1(model.groupDef(group).caption));
    // The changed flag would mislead here, as it compares with the restored value. With 10 before,
    // 40 shown and 40 kept, the field changes but needs no sending; with 10 kept it does not
    // change, yet must be sent.
    SetAll(model, group, kept, send,
           [&](std::size_t k, bool) { return k < shown.size() && kept[k] != shown[k]; });
}
