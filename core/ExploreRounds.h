#pragma once

#include "core/GroupCommands.h"
#include "core/Mutation.h"
#include "core/ParameterModel.h"
#include "core/PatchLibrary.h"
#include "core/Sound.h"

#include <QString>

#include <random>
#include <span>
#include <vector>

// Finding a sound by ear: rounds of eight variants of one group's sound. The first round
// mutates the sound from before at the chosen amount; each later round is bred from the
// variants the user marked (every field taken from one of them at random, then mutated
// slightly). Back returns to the round before, its marks as they were. Each variant is a whole
// sound that differs from the one before only in the group.
class ExploreRounds {
public:
    static constexpr int VariantCount = 8;
    // How much each bred variant is varied after its fields were taken from its parents.
    static constexpr Mutation::Amount BreedAmount = Mutation::Amount::Slight;

    // `before` is the sound explored from; `seed` starts the rounds' own generator.
    ExploreRounds(const ParameterModel& model, int group, const Sound& before,
                  Mutation::Amount amount, unsigned seed);

    int group() const { return group_; }
    const Sound& before() const { return before_; }
    Mutation::Amount amount() const { return amount_; }
    // 1 for the first round.
    int roundNumber() const { return static_cast<int>(rounds_.size()); }
    const Sound& variant(int index) const { return round().variants[std::size_t(index)]; }

    bool marked(int index) const { return round().marks[std::size_t(index)]; }
    void setMarked(int index, bool marked) { rounds_.back().marks[std::size_t(index)] = marked; }
    bool anyMarked() const;

    // A new round bred from the marked variants; false, and nothing done, when none is marked.
    bool next();
    bool canGoBack() const { return rounds_.size() > 1; }
    // The round before, its marks kept; nothing when this is the first.
    void back();

    // Each field of `group` taken from one of `parents` (at least one), drawn anew for every
    // field; the other groups as the first parent holds them.
    static Sound Recombined(std::span<const Sound> parents, int group, std::mt19937& random);

    // The round's variants as patches named "<name> 1" to "<name> 8".
    std::vector<PatchLibrary::Patch> patches(const QString& name) const;

    // The status line's account of a store of round `round`: the names the patches were
    // stored under ("Stored round 1 as "lead 9" to "lead 16": ..."), or that nothing was.
    static QString StoreReport(int round, const PatchLibrary::MergeResult& result);
    // The status line after a store that failed with `reason`.
    static QString StoreFailed(int round, const QString& reason);

    // What a variant changes of the sound from before: "cutoff 88, Q 5"; "no change" when
    // nothing.
    QString changes(int index) const;

    // The model's side. A preview shows the values with no undo step: only the fields whose
    // value changes are written, in child order.
    static void Preview(ParameterModel& model, int group, std::span<const int> values);
    // Leaves `kept` in the group as one undo step from `before` ("Explore <caption>"); only the
    // fields that differ from what the group shows now are heard.
    static void Keep(ParameterModel& model, int group, std::span<const int> before,
                     std::span<const int> kept);

private:
    struct Round {
        std::vector<Sound> variants;
        std::vector<bool> marks;
    };
    const Round& round() const { return rounds_.back(); }

    const ParameterModel& model_;
    int group_;
    Sound before_;
    Mutation::Amount amount_;
    std::mt19937 random_;
    std::vector<Round> rounds_;
};
