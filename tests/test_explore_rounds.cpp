#include "support/ModelNames.h"
#include "support/ProgramWrites.h"

#include "core/Errors.h"
#include "core/ExploreRounds.h"
#include "core/PatchString.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Whether every field of the group in `child` is within `amount`'s reach of that field of one of
// `parents`.
bool NearOneParent(const ParameterModel& model, int group, const Sound& child,
                   const std::vector<Sound>& parents, Mutation::Amount amount) {
    for (const int field : model.fieldsOf(group)) {
        const int reach = Mutation::Reach(model.itemCount(field), amount);
        bool near = false;
        for (const Sound& p : parents)
            near = near || std::abs(child[field] - p[field]) <= reach;
        if (!near)
            return false;
    }
    return true;
}

TEST(ExploreRounds, RecombinationTakesEveryFieldFromOneParent) {
    // Parent p holds 1000 p + f in field f, so each value names the parent it came from.
    const struct { int parents; } cases[] = {{1}, {2}, {3}, {8}};
    const int group = groupNamed("er1synth2");
    const ParameterModel model;
    const auto fields = model.fieldsOf(group);
    std::mt19937 random(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parents);
        std::vector<Sound> parents;
        for (int p = 0; p < c.parents; ++p) {
            Sound v;
            for (int f = 0; f < ParameterModel::Count; ++f)
                v[f] = 1000 * p + f;
            parents.push_back(v);
        }
        std::set<int> contributed;
        for (int draw = 0; draw < 50; ++draw) {
            const Sound child = ExploreRounds::Recombined(parents, group, random);
            for (int f = 0; f < ParameterModel::Count; ++f) {
                ASSERT_EQ(child[f] % 1000, f); // the field's own value of some parent
                if (f < fields.front() || f > fields.back())
                    ASSERT_EQ(child[f], f); // outside the group, the first parent's
                else
                    contributed.insert(child[f] / 1000);
            }
        }
        EXPECT_EQ(static_cast<int>(contributed.size()), c.parents); // each parent gives fields
    }
}

TEST(ExploreRounds, RoundsMutateThenBreedFromTheMarkedAndGoBack) {
    ParameterModel model;
    const int synth = groupNamed("er1synth2");
    const Sound before = Sound::Of(model);
    ExploreRounds rounds(model, synth, before, Mutation::Amount::Some, 9);
    ASSERT_EQ(rounds.roundNumber(), 1);
    EXPECT_FALSE(rounds.canGoBack());
    std::set<Sound> distinct;
    for (int i = 0; i < ExploreRounds::VariantCount; ++i) {
        distinct.insert(rounds.variant(i));
        EXPECT_TRUE(
            NearOneParent(model, synth, rounds.variant(i), {before}, Mutation::Amount::Some));
        EXPECT_EQ(rounds.variant(i).group(synth)[6], before.group(synth)[6]); // level is kept
        EXPECT_FALSE(rounds.marked(i));
    }
    EXPECT_EQ(distinct.size(), 8u);

    // Nothing marked: no new round.
    EXPECT_FALSE(rounds.next());
    EXPECT_EQ(rounds.roundNumber(), 1);

    rounds.setMarked(2, true);
    rounds.setMarked(5, true);
    const std::vector<Sound> first = [&] {
        std::vector<Sound> all;
        for (int i = 0; i < ExploreRounds::VariantCount; ++i)
            all.push_back(rounds.variant(i));
        return all;
    }();
    ASSERT_TRUE(rounds.next());
    EXPECT_EQ(rounds.roundNumber(), 2);
    EXPECT_TRUE(rounds.canGoBack());
    for (int i = 0; i < ExploreRounds::VariantCount; ++i) {
        EXPECT_FALSE(rounds.marked(i));
        EXPECT_TRUE(NearOneParent(model, synth, rounds.variant(i), {first[2], first[5]},
                                  ExploreRounds::BreedAmount));
        EXPECT_EQ(rounds.variant(i).group(synth)[6], before.group(synth)[6]);
    }

    rounds.back();
    EXPECT_EQ(rounds.roundNumber(), 1);
    for (int i = 0; i < ExploreRounds::VariantCount; ++i) {
        EXPECT_EQ(rounds.variant(i), first[std::size_t(i)]);
        EXPECT_EQ(rounds.marked(i), i == 2 || i == 5);
    }
    rounds.back(); // the first round stays
    EXPECT_EQ(rounds.roundNumber(), 1);

    // A round's patches carry its variants under numbered names.
    const auto patches = rounds.patches("Bell");
    ASSERT_EQ(patches.size(), 8u);
    EXPECT_EQ(patches[0].name, "Bell 1");
    EXPECT_EQ(patches[7].name, "Bell 8");
    EXPECT_EQ(patches[3].value, BuildPatchString(first[3].group(synth)));
}

// Previews leave no step; Keep leaves one from the sound before to the kept one and sends only
// what the instrument does not hold yet; a preview of the sound from before (Close) restores it
// with no step.
TEST(ExploreRounds, PreviewKeepAndCloseOverTheModel) {
    ParameterModel model;
    std::vector<ParameterModel::Step> steps;
    QObject::connect(&model, &ParameterModel::stepFinished,
                     [&](const ParameterModel::Step& step) { steps.push_back(step); });
    ProgramWrites writes(model);
    const int part = groupNamed("ea1part2");
    const auto fields = model.fieldsOf(part);
    const Sound before = Sound::Of(model);
    ExploreRounds rounds(model, part, before, Mutation::Amount::Much, 1);

    // The variants differ from the sound before only in the group.
    auto differing = [&](const Sound& a, const Sound& b) { return a.Differing(b); };

    ExploreRounds::Preview(model, part, rounds.variant(0).group(part));
    EXPECT_EQ(writes.fields(), differing(before, rounds.variant(0)));
    writes.clear();
    ExploreRounds::Preview(model, part, rounds.variant(1).group(part));
    EXPECT_EQ(writes.fields(), differing(rounds.variant(0), rounds.variant(1)));
    EXPECT_EQ(Sound::Of(model), rounds.variant(1));
    EXPECT_TRUE(steps.empty());

    // Close: the sound from before, sent where it differs, and still no step.
    writes.clear();
    ExploreRounds::Preview(model, part, before.group(part));
    EXPECT_EQ(writes.fields(), differing(rounds.variant(1), before));
    EXPECT_EQ(Sound::Of(model), before);
    EXPECT_TRUE(steps.empty());

    // Keep while variant 1 is shown keeps variant 3: one step from before, and only the fields
    // in which variant 3 differs from variant 1 are sent.
    ExploreRounds::Preview(model, part, rounds.variant(1).group(part));
    writes.clear();
    ExploreRounds::Keep(model, part, before.group(part), rounds.variant(3).group(part));
    EXPECT_EQ(Sound::Of(model), rounds.variant(3));
    EXPECT_EQ(writes.fields(), differing(rounds.variant(1), rounds.variant(3)));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].text, "Explore EA-1 Part 2");
    std::vector<ParameterModel::Change> expected;
    for (const int field : fields)
        if (before[field] != rounds.variant(3)[field])
            expected.push_back({field, before[field], rounds.variant(3)[field]});
    EXPECT_EQ(steps[0].changes, expected);
}

// The status line names the patches as they were stored, whatever the clash answers made of
// the names the round was stored under.
TEST(ExploreRounds, TheStoreReportNamesWhatWasStored) {
    const auto merged = [](QStringList storedAs, int added, int replaced, int kept, int skipped) {
        PatchLibrary::MergeResult result;
        result.storedAs = std::move(storedAs);
        result.added = added;
        result.replaced = replaced;
        result.keptBoth = kept;
        result.skipped = skipped;
        return result;
    };
    QStringList keptBoth, mixed;
    for (int i = 9; i <= 16; ++i)
        keptBoth.append(QStringLiteral("lead one %1").arg(i));
    mixed = keptBoth;
    mixed[0] = QStringLiteral("Lead One 1");
    PatchLibrary::MergeResult cancelled;
    cancelled.cancelled = true;
    const struct {
        const char* what;
        PatchLibrary::MergeResult result;
        const char* report;
    } cases[] = {
        {"all new", merged({"pad 1", "pad 2", "pad 3"}, 3, 0, 0, 0),
         "Stored round 2 as \"pad 1\" to \"pad 3\": 3 new, 0 replaced, 0 kept beside the old, "
         "0 skipped."},
        {"kept beside the old", merged(keptBoth, 0, 0, 8, 0),
         "Stored round 2 as \"lead one 9\" to \"lead one 16\": 0 new, 0 replaced, 8 kept beside "
         "the old, 0 skipped."},
        {"no run", merged(mixed, 0, 1, 7, 0),
         "Stored round 2 as \"Lead One 1\", \"lead one 10\", \"lead one 11\", \"lead one 12\", "
         "\"lead one 13\", \"lead one 14\", \"lead one 15\" and \"lead one 16\": 0 new, 1 "
         "replaced, 7 kept beside the old, 0 skipped."},
        {"two", merged({"pad 1", "pad 2"}, 2, 0, 0, 6),
         "Stored round 2 as \"pad 1\" and \"pad 2\": 2 new, 0 replaced, 0 kept beside the old, "
         "6 skipped."},
        {"one", merged({"pad 3"}, 0, 1, 0, 7),
         "Stored round 2 as \"pad 3\": 0 new, 1 replaced, 0 kept beside the old, 7 skipped."},
        {"all skipped", merged({}, 0, 0, 0, 8), "Stored nothing of round 2: 8 skipped."},
        {"cancelled", cancelled, "Round 2 was not stored: the store was cancelled."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExploreRounds::StoreReport(2, c.result), c.report) << c.what;
    EXPECT_EQ(ExploreRounds::StoreFailed(1, "Unable to write to /x/morvish.lib"),
              "Round 1 was not stored: Unable to write to /x/morvish.lib.");
}

} // namespace
