#include "support/ModelNames.h"
#include "support/ProgramWrites.h"

#include "core/Errors.h"
#include "core/GroupCommands.h"
#include "core/ParameterModel.h"
#include "core/SharedRandom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Change = ParameterModel::Change;

// Every step the model finishes, and every send a command makes.
struct Recorder {
    explicit Recorder(ParameterModel& model) {
        QObject::connect(&model, &ParameterModel::stepFinished,
                         [this](const ParameterModel::Step& step) { steps.push_back(step); });
        QObject::connect(&model, &ParameterModel::valueChanged,
                         [this](int, int, int, ChangeOrigin origin) { origins.push_back(origin); });
    }
    std::vector<ParameterModel::Step> steps;
    std::vector<ChangeOrigin> origins;
};

TEST(ParameterModel, StartsAtTheLayoutValuesAndClampsAsAFieldDoes) {
    ParameterModel model;
    ASSERT_EQ(ParameterModel::Count, 116);
    EXPECT_EQ(model.value(fieldNamed(model, "DragTweak9")), 100); // EA-1 Part 1 cutoff
    EXPECT_EQ(model.value(fieldNamed(model, "DragTweak36")), 75); // ER-1 Synth 1 mod dpt
    EXPECT_EQ(model.itemText(fieldNamed(model, "DragTweak4"), 3), "audioin");

    const struct {
        const char* field;
        int written;
        int held;
        bool changed;
    } cases[] = {
        {"DragTweak9", 127, 127, true}, {"DragTweak9", 500, 127, false},
        {"DragTweak9", -5, 0, true},    {"DragTweak6", 1, 1, true}, // off/on
        {"DragTweak6", 127, 1, false},  {"DragTweak4", 200, 3, true},
        {"DragTweak4", 3, 3, false},
    };
    for (const auto& c : cases) {
        const int f = fieldNamed(model, c.field);
        EXPECT_EQ(model.set(f, c.written, ChangeOrigin::Program), c.changed)
            << c.field << c.written;
        EXPECT_EQ(model.value(f), c.held) << c.field << c.written;
    }
}

TEST(ParameterModel, FindsEveryFieldByItsNrpnAddressAndNothingElse) {
    ParameterModel model;
    int mapped = 0;
    for (int msb = -1; msb <= 5; ++msb)
        for (int lsb = -1; lsb <= 128; ++lsb)
            if (const int f = model.tweakByNrpn(msb, lsb); f != ParameterModel::None) {
                ++mapped;
                EXPECT_EQ(model.groupDef(model.groupOf(f)).msb, msb);
                EXPECT_EQ(model.def(f).lsb, lsb);
            }
    EXPECT_EQ(mapped, ParameterModel::Count);
    EXPECT_EQ(model.tweakByNrpn(2, 2), fieldNamed(model, "DragTweak35"));
    EXPECT_EQ(model.tweakByNrpn(3, 8), fieldNamed(model, "DragTweak9"));
    EXPECT_EQ(model.tweakByNrpn(3, 127), ParameterModel::None);
}

TEST(ParameterModel, StepsAreUserEditsAndTransactionsNeverReceivedValues) {
    ParameterModel model;
    Recorder rec(model);
    const int cutoff = fieldNamed(model, "DragTweak9");
    const int q = fieldNamed(model, "DragTweak10");

    // An edit gathers the user's changes of its field into one step, net of what went back.
    model.beginEdit(cutoff, false);
    model.set(cutoff, 101, ChangeOrigin::User);
    model.set(q, 5, ChangeOrigin::Instrument); // received meanwhile: moves, is no step
    model.set(cutoff, 102, ChangeOrigin::User);
    model.beginEdit(cutoff, true); // a second button: the same edit goes on
    model.set(cutoff, 103, ChangeOrigin::User);
    EXPECT_TRUE(rec.steps.empty());
    model.endEdit(q); // not the open one
    EXPECT_TRUE(rec.steps.empty());
    model.endEdit(cutoff);
    ASSERT_EQ(rec.steps.size(), 1u);
    EXPECT_EQ(rec.steps[0].text, "Edit cutoff (EA-1 Part 1)");
    EXPECT_EQ(rec.steps[0].origin, ChangeOrigin::User);
    EXPECT_EQ(rec.steps[0].changes, (std::vector<Change>{{cutoff, 100, 103}}));

    // An edit that ends where it began, and the program's own writes outside a command, are
    // no steps.
    model.beginEdit(q, false);
    model.set(q, 6, ChangeOrigin::User);
    model.set(q, 5, ChangeOrigin::User);
    model.closeEdit();
    model.set(q, 9, ChangeOrigin::Program);
    EXPECT_EQ(rec.steps.size(), 1u);

    // A transaction is one step, nested ones included, and it closes an edit still open.
    model.beginEdit(q, false);
    model.set(q, 10, ChangeOrigin::User);
    {
        const ParameterModel::Transaction outer(model, "Random EA-1 Part 1");
        model.set(cutoff, 0, ChangeOrigin::Program);
        {
            const ParameterModel::Transaction inner(model, "inner");
            model.set(q, 20, ChangeOrigin::Program);
        }
        EXPECT_EQ(rec.steps.size(), 2u); // the closed edit only
    }
    ASSERT_EQ(rec.steps.size(), 3u);
    EXPECT_EQ(rec.steps[1].changes, (std::vector<Change>{{q, 9, 10}}));
    EXPECT_EQ(rec.steps[2].text, "Random EA-1 Part 1");
    EXPECT_EQ(rec.steps[2].origin, ChangeOrigin::Program);
    EXPECT_EQ(rec.steps[2].changes, (std::vector<Change>{{cutoff, 103, 0}, {q, 10, 20}}));

    // A user's change outside an edit (a screen reader's, say) is a step of its own.
    model.set(q, 30, ChangeOrigin::User);
    ASSERT_EQ(rec.steps.size(), 4u);
    EXPECT_EQ(rec.steps[3].text, "Edit Q (EA-1 Part 1)");

    // Every change is told with its origin, and a write that changes nothing is not told.
    model.set(q, 30, ChangeOrigin::Instrument);
    EXPECT_EQ(rec.origins.back(), ChangeOrigin::User);
    model.set(q, 31, ChangeOrigin::Instrument);
    EXPECT_EQ(rec.origins.back(), ChangeOrigin::Instrument);
}

// What a group command writes: fields in child order, with the values they hold when written.
using Sent = std::vector<std::pair<int, int>>; // field, value

TEST(GroupCommands, WalkTheGroupInChildOrder) {
    ParameterModel model;
    const int g = groupNamed("er1synth1");
    const auto fields = model.fieldsOf(g);
    ASSERT_EQ(fields.size(), 10u);
    ProgramWrites writes(model);
    Sent& sent = writes.writes;

    // Random draws from the shared generator in child order and passes over the kept level.
    SharedRandom::seed(7);
    std::vector<int> expected;
    for (const int f : fields)
        if (!model.def(f).keptByRandom)
            expected.push_back(SharedRandom::below(model.itemCount(f) - 1));
    SharedRandom::seed(7);
    GroupCommands::Random(model, g);
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_FALSE(model.def(sent[i].first).keptByRandom);
        EXPECT_EQ(sent[i].second, expected[i]);
        EXPECT_LT(sent[i].second, model.itemCount(sent[i].first) - 1) << "never the last entry";
    }
    EXPECT_EQ(model.value(fields[6]), 127) << "level is kept";

    sent.clear();
    GroupCommands::Reset(model, g);
    ASSERT_EQ(sent.size(), fields.size());
    for (const auto& [f, value] : sent)
        EXPECT_EQ(value, model.def(f).positionDefault);
}

TEST(GroupCommands, RecallAndPatchRoundTrip) {
    const struct {
        const char* name;
        const char* patch;
        Sent sent; // by child index, value
        const char* error;
    } cases[] = {
        {"whole, above the first list clamps", "7F00", {{0, 63}, {1, 0}}, nullptr},
        {"short: later fields untouched and unsent", "05", {{0, 5}}, nullptr},
        {"odd: the last digit alone", "0A7", {{0, 10}, {1, 7}}, nullptr},
        {"empty", "", {}, nullptr},
        {"upper and lower case", "1ffF", {{0, 31}, {1, 127}}, nullptr},
        {"bad pair ends it after the fields before",
         "10zz20",
         {{0, 16}},
         "'$zz' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        ParameterModel model;
        const int g = groupNamed("er1a1");
        const auto fields = model.fieldsOf(g);
        Sent sent;
        QObject::connect(&model, &ParameterModel::written, [&](int f, ChangeOrigin) {
            const auto at = std::find(fields.begin(), fields.end(), f) - fields.begin();
            sent.emplace_back(int(at), model.value(f));
        });
        try {
            GroupCommands::Recall(model, g, QString::fromLatin1(c.patch));
            EXPECT_EQ(c.error, nullptr) << c.name;
        } catch (const EConvertError& e) {
            ASSERT_NE(c.error, nullptr) << c.name;
            EXPECT_EQ(std::string(e.what()), c.error) << c.name;
        }
        EXPECT_EQ(sent, c.sent) << c.name;
    }

    // Every group stores what recall puts back, at the first and last entries.
    ParameterModel model;
    for (int g = 0; g < model.groupCount(); ++g) {
        for (const bool last : {false, true}) {
            for (const int f : model.fieldsOf(g))
                model.set(f, last ? model.itemCount(f) - 1 : 0, ChangeOrigin::Program);
            const QString patch = GroupCommands::PatchOf(model, g);
            EXPECT_EQ(patch.size(), 2 * qsizetype(model.fieldsOf(g).size()));
            ParameterModel other;
            GroupCommands::Recall(other, g, patch);
            for (const int f : model.fieldsOf(g))
                EXPECT_EQ(other.value(f), model.value(f)) << g;
        }
    }
}

} // namespace
