#include "support/ModelNames.h"

#include "core/Sound.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Sound, TheSnapshotIsTheModelAndTheLayoutIsAFreshModel) {
    ParameterModel model;
    EXPECT_EQ(Sound::Of(model), Sound::Layout());
    const int porta = fieldNamed(model, "DragTweak18");
    const int last = ParameterModel::Count - 1;
    model.set(porta, 99, ChangeOrigin::User);
    model.set(last, 2, ChangeOrigin::Instrument);
    const Sound sound = Sound::Of(model);
    for (int field = 0; field < ParameterModel::Count; ++field)
        ASSERT_EQ(sound[field], model.value(field)) << field;
    EXPECT_EQ(Sound::Layout().Differing(sound), (std::vector<int>{porta, last}));
}

// A group's view is the group's fields in child order, read and written in place.
TEST(Sound, AGroupIsAViewOfItsFields) {
    const ParameterModel model;
    Sound sound;
    for (int field = 0; field < ParameterModel::Count; ++field)
        sound[field] = field;
    int seen = 0;
    for (int group = 0; group < model.groupCount(); ++group) {
        SCOPED_TRACE(group);
        const auto fields = model.fieldsOf(group);
        const std::span<const int> view = std::as_const(sound).group(group);
        ASSERT_EQ(view.size(), fields.size());
        EXPECT_EQ(Sound::FirstField(group), fields.front());
        for (std::size_t k = 0; k < fields.size(); ++k)
            EXPECT_EQ(view[k], fields[k]);
        seen += int(view.size());
    }
    EXPECT_EQ(seen, ParameterModel::Count);
    const int clap = groupNamed("er1clap");
    sound.group(clap)[1] = 500;
    EXPECT_EQ(sound[model.fieldsOf(clap)[1]], 500);
}

// An apply changes only the fields that differ, in the window's order, as one step of the
// origin given; an instrument's apply is no step; a sound the model holds changes nothing.
TEST(Sound, ApplyChangesWhatDiffersAsOneStepOfItsOrigin) {
    const struct {
        const char* name;
        ChangeOrigin origin;
        std::vector<int> edits; // the fields the sound holds at another entry than the model
        bool step;
    } cases[] = {
        {"program", ChangeOrigin::Program, {3, 115, 40}, true},
        {"user", ChangeOrigin::User, {60}, true},
        {"instrument", ChangeOrigin::Instrument, {10, 11}, false},
        {"nothing differs", ChangeOrigin::Program, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterModel model;
        Sound target = Sound::Of(model);
        std::vector<int> expected;
        for (const int field : c.edits)
            target[field] = (target[field] + 1) % model.itemCount(field);
        for (int field = 0; field < ParameterModel::Count; ++field)
            if (target[field] != model.value(field))
                expected.push_back(field);
        ASSERT_EQ(expected.size(), c.edits.size()); // every edit is a change
        // The model is in an edit of another field: the apply's step closes it first.
        model.beginEdit(0, false);
        std::vector<std::pair<int, ChangeOrigin>> changes;
        std::vector<ParameterModel::Step> steps;
        QObject::connect(
            &model, &ParameterModel::valueChanged,
            [&](int field, int, int, ChangeOrigin origin) { changes.emplace_back(field, origin); });
        QObject::connect(&model, &ParameterModel::stepFinished,
                         [&](const ParameterModel::Step& step) { steps.push_back(step); });
        const Sound before = Sound::Of(model);
        EXPECT_EQ(target.ApplyTo(model, QStringLiteral("Apply"), c.origin), expected);
        EXPECT_EQ(Sound::Of(model), target);
        ASSERT_EQ(changes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(changes[i].first, expected[i]);
            EXPECT_EQ(changes[i].second, c.origin);
        }
        ASSERT_EQ(steps.size(), c.step ? 1u : 0u);
        if (c.step) {
            EXPECT_EQ(steps[0].text, "Apply");
            EXPECT_EQ(steps[0].origin, c.origin);
            std::vector<ParameterModel::Change> net;
            for (const int field : expected)
                net.push_back({field, before[field], target[field]});
            EXPECT_EQ(steps[0].changes, net);
        }
        EXPECT_EQ(model.openEdit(), ParameterModel::None);
    }
}

// An entry outside a field's list is taken as the field's Position takes it.
TEST(Sound, AnEntryOutsideItsListIsClamped) {
    ParameterModel model;
    const int wave = fieldNamed(model, "DragTweak4"); // a list of words
    Sound sound = Sound::Of(model);
    sound[wave] = 1000;
    EXPECT_EQ(sound.ApplyTo(model, QStringLiteral("x")), std::vector<int>{wave});
    EXPECT_EQ(model.value(wave), model.itemCount(wave) - 1);
    EXPECT_TRUE(sound.ApplyTo(model, QStringLiteral("x")).empty()); // already as close as it gets
}

} // namespace
