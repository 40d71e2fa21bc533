#include "core/Errors.h"
#include "core/SetupFile.h"
#include "session/SetupState.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SetupStateTest : public testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    ParameterModel model;
    SetupState setup{model};
    std::vector<bool> told; // modifiedChanged, in order
    std::vector<QString> steps;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QObject::connect(&setup, &SetupState::modifiedChanged,
                         [this](bool modified) { told.push_back(modified); });
        QObject::connect(&model, &ParameterModel::stepFinished,
                         [this](const ParameterModel::Step& step) { steps.push_back(step.text); });
    }
};

// A run of opens, edits, saves and News, each followed by the file in use, whether the sound
// is modified against it, and what modifiedChanged told on the way.
TEST_F(SetupStateTest, TheFileInUseAndWhetherTheSoundDiffersFromIt) {
    Sound loud = Sound::Layout();
    loud[0] = 3;
    loud[115] = 2;
    SetupFile::Save(path("loud.morvish"), loud);
    enum class Op { Edit, Open, Save, New };
    const struct {
        Op op;
        int entry; // Edit: what field 0 takes; Open, Save: 0 loud.morvish, 1 other.morvish
        const char* path;
        bool modified;
        std::vector<bool> told;
    } ops[] = {
        {Op::Edit, 9, "", false, {}}, // no file: never modified
        {Op::Open, 0, "loud.morvish", false, {}},
        {Op::Edit, 4, "loud.morvish", true, {true}},
        {Op::Edit, 5, "loud.morvish", true, {}},       // told once while it stays modified
        {Op::Edit, 3, "loud.morvish", false, {false}}, // back to the file's sound
        {Op::Edit, 7, "loud.morvish", true, {true}},
        {Op::Save, 1, "other.morvish", false, {false}},
        {Op::Edit, 3, "other.morvish", true, {true}},
        {Op::New, 0, "", false, {false}},
    };
    int i = 0;
    for (const auto& o : ops) {
        SCOPED_TRACE("op " + std::to_string(i++));
        told.clear();
        const char* file = o.entry == 0 ? "loud.morvish" : "other.morvish";
        switch (o.op) {
        case Op::Edit:
            model.set(0, o.entry, ChangeOrigin::User);
            break;
        case Op::Open:
            setup.Open(path(file));
            EXPECT_EQ(Sound::Of(model), loud);
            break;
        case Op::Save:
            setup.Save(path(file));
            EXPECT_EQ(SetupFile::Read(path(file)), Sound::Of(model));
            break;
        case Op::New:
            setup.New();
            EXPECT_EQ(Sound::Of(model), Sound::Layout());
            break;
        }
        EXPECT_EQ(setup.Path(), *o.path ? path(o.path) : QString());
        EXPECT_EQ(setup.Modified(), o.modified);
        EXPECT_EQ(told, o.told);
    }
    // Open and New are one step each, named as the Edit menu shows them.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), QStringLiteral("Open loud.morvish")), 1);
    EXPECT_EQ(steps.back(), "New setup");
}

// A file that cannot be read changes nothing: the sound, the file in use and the mark stay.
TEST_F(SetupStateTest, AFileThatIsNoSetupChangesNothing) {
    SetupFile::Save(path("good.morvish"), Sound::Layout());
    setup.Open(path("good.morvish"));
    model.set(0, 9, ChangeOrigin::User);
    QFile bad(path("bad.morvish"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("Morvish pad setup 1.0\nEA-1 Part 1 / Porta = 25\nno such line\n");
    bad.close();
    const Sound before = Sound::Of(model);
    told.clear();
    steps.clear();
    EXPECT_THROW(setup.Open(path("bad.morvish")), EMorvishError);
    EXPECT_THROW(setup.Open(path("missing.morvish")), EMorvishError);
    EXPECT_EQ(Sound::Of(model), before);
    EXPECT_EQ(setup.Path(), path("good.morvish"));
    EXPECT_TRUE(setup.Modified());
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(steps.empty());
}

} // namespace
