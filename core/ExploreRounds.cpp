/*
 * Breeds variants of one group of a sound in rounds and puts the chosen result into the parameter
 * model. The constructor makes the first round from the sound as it was before; next mixes the
 * marked variants and mutates each mix into a further round, and back drops the newest. The rounds
 * share one random generator, so each carries on its sequence. Preview and Keep work on the model
 * they are given: previews leave no history step, and Keep then makes a single one.
 */
#include "ExploreRounds.h"

#include "core/PatchString.h"

#include <algorithm>
#include <optional>
#include <utility>

ExploreRounds::ExploreRounds(const ParameterModel& model, int group, const Sound& before,
                             Mutation::Amount amount, unsigned seed)
    : model_(model), group_(group), before_(before), amount_(amount), random_(seed) {
    Round first;
    for (int i = 0; i < VariantCount; ++i)
        first.variants.push_back(Mutation::Mutated(model_, group_, before_, amount_, random_));
    first.marks.assign(VariantCount, false);
    rounds_.push_back(std::move(first));
}

bool ExploreRounds::anyMarked() const {
    return std::ranges::any_of(round().marks, [](bool m) { return m; });
}

bool ExploreRounds::next() {
    std::vector<Sound> parents;
    for (int i = 0; i < VariantCount; ++i)
        if (marked(i))
            parents.push_back(variant(i));
    if (parents.empty())
        return false;
    Round bred;
    // Each variant gets a mix of its own, so two of one round can hold the same field from
    // different parents.
    for (int i = 0; i < VariantCount; ++i)
        bred.variants.push_back(Mutation::Mutated(
            model_, group_, Recombined(parents, group_, random_), BreedAmount, random_));
    bred.marks.assign(VariantCount, false);
    rounds_.push_back(std::move(bred));
    return true;
}

void ExploreRounds::back() {
    if (canGoBack())
        rounds_.pop_back();
}

Sound ExploreRounds::Recombined(std::span<const Sound> parents, int group, std::mt19937& random) {
    // Fields outside the group come from the first parent, and a lone parent is copied whole
    // without using the generator.
    Sound child = parents.front();
    if (parents.size() < 2)
        return child;
    std::uniform_int_distribution<std::size_t> pick(0, parents.size() - 1);
    const int first = Sound::FirstField(group);
    // Each field is taken whole from one parent: with parents at 10 and 90 the child holds 10 or
    // 90, nothing between.
    for (int field = first; field < first + int(child.group(group).size()); ++field)
        child[field] = parents[pick(random)][field];
    return child;
}

std::vector<PatchLibrary::Patch> ExploreRounds::patches(const QString& name) const {
    std::vector<PatchLibrary::Patch> out;
    for (int i = 0; i < VariantCount; ++i)
        out.push_back({QStringLiteral("%1 %2").arg(name).arg(i + 1),
                       BuildPatchString(variant(i).group(group_))});
    return out;
}

namespace {

// The number a name ends in after its last blank, with the part before it; none when it ends
// otherwise.
std::optional<std::pair<QString, long long>> numbered(const QString& name) {
    const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
    const QString digits = name.mid(blank + 1);
    // A missing blank gives -1 and a blank at the start leaves no stem; both are refused. Nine
    // digits at most keep the number well inside long long. The name lead 9 gives lead and 9.
    if (blank <= 0 || digits.isEmpty() || digits.size() > 9 ||
        !std::all_of(digits.cbegin(), digits.cend(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return std::pair{name.left(blank), digits.toLongLong()};
}

// ""lead 9" to "lead 16"" for names that count on by one from one stem, else each name:
// ""lead 1", "lead 9" and "pad"".
QString namesText(const QStringList& names) {
    const auto quoted = [](const QString& name) {
        return QLatin1Char('"') + name + QLatin1Char('"');
    };
    // A run needs at least three names: lead 9, lead 10 and lead 11 make one, while lead 9, lead
    // 11 and lead 12 fail at the second.
    bool run = names.size() > 2;
    for (qsizetype i = 1; run && i < names.size(); ++i) {
        const auto before = numbered(names[i - 1]);
        const auto here = numbered(names[i]);
        run = before && here && before->first == here->first && here->second == before->second + 1;
    }
    if (run)
        return quoted(names.first()) + QStringLiteral(" to ") + quoted(names.last());
    QStringList each;
    for (const QString& name : names)
        each.append(quoted(name));
    // An empty list gives an empty text here; past this point there are two names or more, so
    // takeLast leaves something to stand before the last.
    if (each.size() < 2)
        return each.join(QString());
    const QString last = each.takeLast();
    return each.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QString ExploreRounds::StoreReport(int round, const PatchLibrary::MergeResult& result) {
    if (result.cancelled)
        return QStringLiteral("Round %1 was not stored: the store was cancelled.").arg(round);
    const int skipped = result.skipped + int(result.invalid.size());
    if (result.storedAs.isEmpty())
        return QStringLiteral("Stored nothing of round %1: %2 skipped.").arg(round).arg(skipped);
    return QStringLiteral("Stored round %1 as %2: %3 new, %4 replaced, %5 kept beside the old, "
                          "%6 skipped.")
        .arg(round)
        .arg(namesText(result.storedAs))
        .arg(result.added)
        .arg(result.replaced)
        .arg(result.keptBoth)
        .arg(skipped);
}

QString ExploreRounds::StoreFailed(int round, const QString& reason) {
    QString text = QStringLiteral("Round %1 was not stored: %2").arg(round).arg(reason);
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

QString ExploreRounds::changes(int index) const {
    const std::span<const int> fields = model_.fieldsOf(group_);
    const Sound& sound = variant(index);
    QStringList parts;
    // Compared with the sound from before the first round, not with the parents, so changes kept
    // from earlier rounds show too.
    for (const int field : fields)
        if (sound[field] != before_[field])
            parts.append(model_.def(field).labelText() + QLatin1Char(' ') +
                         model_.itemText(field, sound[field]));
    return parts.isEmpty() ? QStringLiteral("no change") : parts.join(QStringLiteral(", "));
}

void ExploreRounds::Preview(ParameterModel& model, int group, std::span<const int> values) {
    // Outside a transaction the program's writes are no step of the history.
    const std::span<const int> fields = model.fieldsOf(group);
    for (std::size_t k = 0; k < fields.size() && k < values.size(); ++k)
        model.change(fields[k], values[k], ChangeOrigin::Program);
}

void ExploreRounds::Keep(ParameterModel& model, int group, std::span<const int> before,
                         std::span<const int> kept) {
    const std::span<const int> fields = model.fieldsOf(group);
    // Copied before anything is put back: the next loop overwrites the model, and the last loop
    // still needs what was shown.
    const Sound now = Sound::Of(model);
    const std::span<const int> shown = now.group(group);
    // The sound from before is put back unsent, so that the step runs from it to the kept one.
    for (std::size_t k = 0; k < fields.size() && k < before.size(); ++k)
        model.setUnheard(fields[k], before[k], ChangeOrigin::Program);
    // Lives to the end of the function, so the writes of the loop below belong to this one step.
    const ParameterModel::Transaction step(model, QStringLiteral("Explore ") +
                                                      model.groupDef(group).captionText());
    // What the instruments hold already (the group as shown) they need not hear again.
    for (std::size_t k = 0; k < fields.size() && k < kept.size(); ++k) {
        // With 20 before and 64 shown, keeping 64 records the change from 20 to 64 without
        // sending, while keeping 30 sends 30.
        if (k < shown.size() && kept[k] != shown[k])
            model.set(fields[k], kept[k], ChangeOrigin::Program);
        else
            model.setUnheard(fields[k], kept[k], ChangeOrigin::Program);
    }
}
