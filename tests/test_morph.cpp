/*
 * Checks blending between two sounds: the rounding of a single entry, the lists that switch
 * instead of sliding, what applying a position sends, where on a blend a sound stands, and which
 * patches fit which group. A blend is built from a model, two sources and a target group; it gives
 * entries for a percentage, in step with its list of fields, and writes them to the model. A
 * recorder attached to the model shows which fields a write reached.
 */
#include "support/ModelNames.h"
#include "support/ProgramWrites.h"

#include "core/Errors.h"
#include "core/Morph.h"
#include "core/PatchString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// An exact half goes to the target's side in both directions: 0 to 127 at 50 is 63.5 and gives 64,
// while 127 to 0 is also 63.5 but gives 63.
TEST(Morph, BetweenRoundsToTheNearestEntryAndWordsSwitchAtHalfWay) {
    const struct {
        int from, to, percent;
        // Words have no steps in between: from 0 to 3 the entry is 0 up to 49 and 3 from 50 on,
        // without passing 1 or 2.
        bool words;
        int entry;
    } cases[] = {
        {0, 127, 0, false, 0},   {0, 127, 100, false, 127}, {0, 127, 50, false, 64}, // 63.5
        {127, 0, 50, false, 63}, {10, 20, 50, false, 15},   {0, 1, 49, false, 0},
        {0, 1, 50, false, 1},    {1, 0, 50, false, 0},      {0, 3, 33, false, 1}, // 0.99
        {3, 0, 17, false, 2},    {3, 0, 16, false, 3},      {3, 0, 84, false, 0}, // 0.51, 0.48
        {40, 40, 73, false, 40}, {0, 127, 1, false, 1},     {0, 127, 99, false, 126},
        {0, 127, -5, false, 0},  {0, 127, 140, false, 127}, // outside 0..100: the ends
        {0, 3, 49, true, 0},     {0, 3, 50, true, 3},       {3, 1, 0, true, 3},
        {3, 1, 100, true, 1},    {2, 2, 50, true, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Morph::Between(c.from, c.to, c.percent, c.words), c.entry)
            << c.from << " to " << c.to << " at " << c.percent << (c.words ? " (words)" : "");
}

TEST(Morph, WordListsAreTheListsOfNames) {
    using L = ParameterMap::ValueList;
    for (const L list : {L::Num128, L::Num64, L::Num101})
        EXPECT_FALSE(Morph::HoldsWords(list));
    for (const L list : {L::OffOn, L::Osc2Wave, L::Osc1Wave, L::ModType, L::DelayType})
        EXPECT_TRUE(Morph::HoldsWords(list));
}

// Over all groups from the first and the last entry of every list: the ends are the sources,
// the midpoint rounds numbers and switches words, and only changed fields are sent.
TEST(Morph, AllGroupsFromEndToEndSendsOnlyWhatChanged) {
    ParameterModel model;
    Sound first{}, last{};
    // Entries count from 0, so the last one is the count less one; the zeros in first are the
    // first entries.
    for (int f = 0; f < ParameterModel::Count; ++f)
        last[std::size_t(f)] = model.itemCount(f) - 1;
    const Morph::Blend blend(model, Morph::OfValues("A", first), Morph::OfValues("B", last),
                             Morph::AllGroups);
    // With all groups the blend's fields run in the model's own order, which is why its entries
    // can be compared with a whole sound and indexed by field number below.
    ASSERT_EQ(blend.Fields().size(), std::size_t(ParameterModel::Count));
    EXPECT_EQ(blend.At(0), std::vector<int>(first.begin(), first.end()));
    EXPECT_EQ(blend.At(100), std::vector<int>(last.begin(), last.end()));

    const int cutoff = fieldNamed(model, "DragTweak9"); // 0..127
    const int wave = fieldNamed(model, "DragTweak4");   // saw, square, tri, audioin
    const int onOff = fieldNamed(model, "DragTweak6");  // off, on
    const auto half = blend.At(50);
    EXPECT_EQ(half[std::size_t(cutoff)], 64);
    EXPECT_EQ(half[std::size_t(wave)], 3);
    EXPECT_EQ(half[std::size_t(onOff)], 1);
    EXPECT_EQ(blend.At(49)[std::size_t(wave)], 0);

    ProgramWrites writes(model);
    blend.Apply(model, 0);
    std::vector<int> sent = writes.fields();
    // A new model holds the layout's sound, so moving it to all first entries should send just the
    // fields whose layout entry is not 0, in ascending order.
    const std::vector<int> apart = [&] {
        std::vector<int> fields;
        const auto layout = Sound::Layout();
        for (int f = 0; f < ParameterModel::Count; ++f)
            if (layout[std::size_t(f)] != 0)
                fields.push_back(f);
        return fields;
    }();
    EXPECT_EQ(sent, apart); // the fields not at their first entry already
    writes.clear();
    // The model is already at this position, so applying it again must send nothing.
    blend.Apply(model, 0);
    EXPECT_TRUE(writes.writes.empty());
    blend.Apply(model, 1);
    // From 0, a last entry of 50 moves by 0.5 and rounds to 1, while 49 gives 0.49 and stays.
    // Words wait until 50 %.
    for (const int f : writes.fields()) // 1 % moves only numbers of a long enough list
        EXPECT_GE(model.itemCount(f), 50) << f;
    EXPECT_EQ(model.value(cutoff), 1);
    writes.clear();
    blend.Apply(model, 100);
    // One write for each field: this relies on lists of at least two entries, since a single entry
    // would have nothing to change.
    EXPECT_EQ(writes.writes.size(), std::size_t(ParameterModel::Count));
    for (int f = 0; f < ParameterModel::Count; ++f)
        EXPECT_EQ(model.value(f), last[std::size_t(f)]);
}

// Where the sound stands on a blend, as the slider shows it after an undo: the hint when the
// sound is there, else the nearest position that gives the sound, else nowhere.
TEST(Morph, TheSoundStandsAtTheNearestPositionThatGivesIt) {
    ParameterModel model;
    const int synth1 = groupNamed("er1synth1");
    Sound first{}, last{}, near{};
    for (int f = 0; f < ParameterModel::Count; ++f) {
        last[std::size_t(f)] = model.itemCount(f) - 1;
        near[std::size_t(f)] = std::min(2, model.itemCount(f) - 1);
    }
    const Morph::Blend wide(model, Morph::OfValues("A", first), Morph::OfValues("B", last), synth1);
    // The ends are at most two entries apart, so many positions give the same sound. A number from
    // 0 to 2 is 1 from 25 to 74 %, and words switch at 50, so the sound at 40 is that of 25 to 49:
    // a hint of 30 stands, and a hint of 60 falls back to 49.
    const Morph::Blend narrow(model, Morph::OfValues("A", first), Morph::OfValues("B", near),
                              synth1);
    const Morph::Blend still(model, Morph::OfValues("A", near), Morph::OfValues("B", near), synth1);
    const int moved = model.fieldsOf(synth1)[0];
    const struct {
        const char* what;
        const Morph::Blend& blend;
        int at;      // the sound set: the blend at this position
        bool offset; // and one field moved off it
        int hint;
        std::optional<int> standing;
    } cases[] = {
        {"at the hint", wide, 51, false, 51, 51},
        {"away from the hint", wide, 51, false, 100, 51},
        {"at an end", wide, 0, false, 50, 0},
        {"moved off the blend", wide, 51, true, 51, std::nullopt},
        {"many positions give it: the hint", narrow, 40, false, 30, 30},
        {"many positions give it: the nearest", narrow, 40, false, 60, 49},
        {"equal sources: wherever the hint is", still, 0, false, 77, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fields = c.blend.Fields();
        const auto entries = c.blend.At(c.at);
        // Sets the group's fields anew for each case, which also undoes the offset an earlier case
        // left in the shared model.
        for (std::size_t i = 0; i < fields.size(); ++i)
            model.set(fields[i], entries[i], ChangeOrigin::Program);
        // One field an entry further while the rest stay fits no position, so no standing is
        // expected.
        if (c.offset)
            model.set(moved, model.value(moved) + 1, ChangeOrigin::Program);
        EXPECT_EQ(c.blend.Standing(model, c.hint), c.standing);
    }
}

TEST(Morph, APatchMorphsAGroupOfItsKindOnly) {
    ParameterModel model;
    const int synth1 = groupNamed("er1synth1");
    const int synth3 = groupNamed("er1synth3");
    const auto fields = model.fieldsOf(synth3);
    std::vector<int> positions(fields.size(), 0x7F); // above short lists: clamped into them
    const QString patch = BuildPatchString(positions);
    const Sound now = Sound::Layout();
    const Morph::Blend blend(model, Morph::OfValues("the sound now", now),
                             Morph::OfPatch("\"loud\"", patch), synth3);
    const auto end = blend.At(100);
    ASSERT_EQ(end.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(end[i], model.itemCount(fields[i]) - 1);
    EXPECT_EQ(blend.At(0)[0], now[std::size_t(fields[0])]);

    // Only building the blend is inside the try. The sources are made by the caller beforehand, so
    // a patch that does not fit must pass OfPatch and be refused here, where the target group is
    // known.
    const auto refusal = [&](const Morph::Source& source, int target) -> std::string {
        try {
            Morph::Blend(model, Morph::OfValues("now", now), source, target);
        } catch (const EMorvishError& error) {
            return error.what();
        }
        return "accepted";
    };
    EXPECT_EQ(refusal(Morph::OfPatch("\"loud\"", patch), synth1), "accepted"); // same kind
    EXPECT_EQ(refusal(Morph::OfPatch("\"loud\"", patch), groupNamed("ea1part1")),
              "\"loud\" is a patch of one ER-1 synth voice: it does not fit EA-1 Part 1, which "
              "is an EA-1 part");
    EXPECT_EQ(refusal(Morph::OfPatch("\"loud\"", patch), Morph::AllGroups),
              "\"loud\" is a patch of one ER-1 synth voice: choose a group of that kind to morph "
              "with it, not all groups");
    EXPECT_EQ(refusal(Morph::OfPatch("\"odd\"", QStringLiteral("0102")), synth1),
              "\"odd\" fits no group: its length is that of no group's patch");
    // The length stays right, so this patch gets as far as the reading of its digits. Positions
    // take two hex digits each, and index 2 starts the second one: 7F becomes GF.
    QString bad = patch;
    bad[2] = QLatin1Char('G');
    EXPECT_EQ(refusal(Morph::OfPatch("\"bad\"", bad), synth1),
              "'$GF' is not a valid integer value");
}

} // namespace
