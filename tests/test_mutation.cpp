#include "support/ModelNames.h"
#include "support/ProgramWrites.h"

#include "core/Errors.h"
#include "core/Mutation.h"
#include "core/ParameterModel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using Mutation::Amount;

TEST(Mutation, ReachIsTheAmountsShareOfTheListRounded) {
    const struct {
        int count;
        int slight, some, much;
    } cases[] = {
        {128, 6, 19, 45}, // 0 to 127
        {64, 3, 10, 22},  // ER-1 audio-in decay
        {6, 0, 1, 2},     // ER-1 mod type
        {4, 0, 1, 1},     // EA-1 osc 1 (words)
        {2, 0, 0, 1},     // switches: distortion, wave
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Mutation::Reach(c.count, Amount::Slight), c.slight);
        EXPECT_EQ(Mutation::Reach(c.count, Amount::Some), c.some);
        EXPECT_EQ(Mutation::Reach(c.count, Amount::Much), c.much);
    }
    EXPECT_EQ(Mutation::Named("much", Amount::Slight), Amount::Much);
    EXPECT_EQ(Mutation::Named("lots", Amount::Some), Amount::Some);
}

// Every field of every group, from its first, a middle and its last entry, at each amount:
// the move stays within the reach and the list, is at least one entry when the reach allows,
// and comes to every entry of the window in enough draws.
TEST(Mutation, EveryFieldMovesWithinItsReachAndAtLeastOneEntry) {
    ParameterModel model;
    std::mt19937 random(7);
    for (int field = 0; field < ParameterModel::Count; ++field) {
        const int count = model.itemCount(field);
        for (const Amount amount : Mutation::Amounts) {
            const int reach = Mutation::Reach(count, amount);
            for (const int from : {0, count / 2, count - 1}) {
                SCOPED_TRACE(testing::Message() << model.def(field).name.data() << " from " << from
                                                << " at " << Mutation::Percent(amount));
                std::set<int> seen;
                for (int draw = 0; draw < 400; ++draw) {
                    const int to = Mutation::Moved(from, count, reach, random);
                    ASSERT_GE(to, 0);
                    ASSERT_LT(to, count);
                    ASSERT_LE(std::abs(to - from), reach);
                    if (reach > 0) {
                        ASSERT_NE(to, from);
                    }
                    seen.insert(to);
                }
                const int low = std::max(0, from - reach), high = std::min(count - 1, from + reach);
                const int window = reach > 0 ? high - low : 1; // the entries it may reach
                if (window <= 20)
                    EXPECT_EQ(static_cast<int>(seen.size()), window);
                else
                    EXPECT_TRUE(seen.count(low) + seen.count(high) >= 1);
            }
        }
    }
}

TEST(Mutation, KeepsWhatRandomKeepsAndMovesTheRest) {
    ParameterModel model;
    std::mt19937 random(11);
    int kept = 0;
    for (int group = 0; group < model.groupCount(); ++group) {
        const Sound before = Sound::Of(model);
        const Sound after = Mutation::Mutated(model, group, before, Amount::Much, random);
        for (int field = 0; field < ParameterModel::Count; ++field) {
            SCOPED_TRACE(model.def(field).name.data());
            if (model.groupOf(field) != group) {
                EXPECT_EQ(after[field], before[field]); // the other groups stay
            } else if (model.def(field).keptByRandom) {
                ++kept;
                EXPECT_EQ(after[field], before[field]);
            } else {
                EXPECT_NE(after[field], before[field]); // every list reaches one entry at Much
            }
        }
    }
    EXPECT_EQ(kept, 15);

    // At Slight the switches and the short lists stay; the long lists still move.
    const int synth = groupNamed("er1synth1");
    const Sound before = Sound::Of(model);
    const Sound after = Mutation::Mutated(model, synth, before, Amount::Slight, random);
    for (const int field : model.fieldsOf(synth))
        EXPECT_EQ(after[field] != before[field],
                  Mutation::Reach(model.itemCount(field), Amount::Slight) > 0 &&
                      !model.def(field).keptByRandom)
            << model.def(field).name.data();
}

TEST(Mutation, ASeedGivesTheSameSequenceOfSounds) {
    ParameterModel model;
    const int part = groupNamed("ea1part1");
    auto run = [&](unsigned seed) {
        std::mt19937 random(seed);
        std::vector<Sound> sounds{Sound::Of(model)};
        for (int i = 0; i < 5; ++i)
            sounds.push_back(Mutation::Mutated(model, part, sounds.back(), Amount::Some, random));
        return sounds;
    };
    EXPECT_EQ(run(42), run(42));
    EXPECT_NE(run(42), run(43));
}

// The command: one step, the changed fields sent in child order, the kept ones neither
// changed nor sent; over all groups one step too.
TEST(Mutation, TheCommandIsOneStepAndSendsWhatChangedInChildOrder) {
    ParameterModel model;
    std::vector<ParameterModel::Step> steps;
    QObject::connect(&model, &ParameterModel::stepFinished,
                     [&](const ParameterModel::Step& step) { steps.push_back(step); });
    const int part = groupNamed("ea1part1");
    ProgramWrites writes(model);

    std::mt19937 random(3);
    std::mt19937 same(3);
    const Sound expected = Mutation::Mutated(model, part, Sound::Of(model), Amount::Some, same);
    Mutation::MutateGroup(model, part, Amount::Some, random);
    std::vector<int> sent = writes.fields();
    EXPECT_EQ(Sound::Of(model), expected);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].text, "Mutate EA-1 Part 1");
    std::vector<int> changed;
    for (const auto& c : steps[0].changes)
        changed.push_back(c.field);
    EXPECT_EQ(sent, changed);
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end())); // fields are numbered in child order
    // All but Porta and level, and the short lists that Some does not reach beyond.
    std::vector<int> reached;
    for (const int field : model.fieldsOf(part))
        if (!model.def(field).keptByRandom &&
            Mutation::Reach(model.itemCount(field), Amount::Some) > 0)
            reached.push_back(field);
    EXPECT_EQ(sent, reached);

    writes.clear();
    Mutation::MutateAll(model, Amount::Much, random);
    sent = writes.fields();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].text, "Mutate all groups");
    EXPECT_EQ(sent.size(), std::size_t(ParameterModel::Count - 15));
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
}

} // namespace
