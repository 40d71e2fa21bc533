#include "session/Comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compare A/B over the model: holds, edits, instrument changes and switches (set as the window
// sets them, undone as the history undoes them), each followed by the status, what
// statusChanged told, A as read then, and when A last changed.
TEST(Comparison, FollowsTheModelAndReadsAWhenUsed) {
    ParameterModel model;
    int second = 0;
    Comparison compare(model, [&] { return QTime(10, 0, second); });
    std::vector<QString> told;
    QObject::connect(&compare, &Comparison::statusChanged,
                     [&](const QString& status) { told.push_back(status); });
    enum class Op { Hold, Edit, Instrument, Switch, Undo };
    const struct {
        Op op;
        int entry; // Edit, Instrument: what field 0 takes
        const char* status;
        std::vector<const char*> told;
        int a;       // field 0 of A as read now; -1: nothing held
        int changed; // the second A last changed
    } ops[] = {
        {Op::Edit, 10, "", {}, -1, 0},
        {Op::Hold, 0, "B", {"B"}, 10, 2},
        {Op::Edit, 20, "B (edited)", {"B (edited)"}, 10, 2},
        {Op::Edit, 10, "B", {"B"}, 10, 2}, // edited back to A
        {Op::Edit, 30, "B (edited)", {"B (edited)"}, 10, 2},
        {Op::Switch, 0, "A", {"A"}, 10, 2},
        {Op::Edit, 40, "A", {}, 40, 7},       // an edit while A is heard edits A
        {Op::Instrument, 50, "A", {}, 50, 8}, // so does an instrument's value, as it comes
        {Op::Switch, 0, "B (edited)", {"B", "B (edited)"}, 50, 8},
        // The undo puts the values back unrecorded, as the history does, then switches.
        {Op::Undo, 0, "A", {"B", "A"}, 50, 8},
    };
    int i = 0;
    for (const auto& o : ops) {
        second = ++i;
        SCOPED_TRACE("op " + std::to_string(i));
        told.clear();
        switch (o.op) {
        case Op::Hold:
            compare.Hold();
            break;
        case Op::Edit:
            model.set(0, o.entry, ChangeOrigin::User);
            break;
        case Op::Instrument:
            model.set(0, o.entry, ChangeOrigin::Instrument);
            break;
        case Op::Switch: {
            const std::vector<int> differing = compare.Differing();
            const Sound other = compare.Switch();
            EXPECT_EQ(Sound::Of(model).Differing(other), differing);
            other.ApplyTo(model, QStringLiteral("Switch"));
            break;
        }
        case Op::Undo: {
            model.set(0, 50, ChangeOrigin::Program);
            compare.Switch();
            break;
        }
        }
        EXPECT_EQ(compare.Status(), o.status);
        EXPECT_EQ(told, std::vector<QString>(o.told.begin(), o.told.end()));
        const std::optional<Comparison::HeldSound> a = compare.A();
        ASSERT_EQ(a.has_value(), o.a >= 0);
        if (a) {
            EXPECT_EQ(a->sound[0], o.a);
            EXPECT_EQ(a->changed, QTime(10, 0, o.changed));
        }
    }
}

} // namespace
