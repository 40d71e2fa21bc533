#include "core/Errors.h"
#include "core/GroupCommands.h"
#include "core/IniFile.h"
#include "core/LibraryStore.h"
#include "core/LibraryWatcher.h"
#include "core/PatchString.h"
#include "session/EditSession.h"
#include "session/LibraryCommands.h"
#include "support/RecordingPrompts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

class LibraryCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        library.Use(file, watcher);
    }
    void edit(int group, int entry) {
        for (const int field : model.fieldsOf(group))
            model.set(field, entry % model.itemCount(field), ChangeOrigin::User);
    }
    std::vector<int> valuesOf(int group) const {
        std::vector<int> values;
        for (const int field : model.fieldsOf(group))
            values.push_back(model.value(field));
        return values;
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("morvish.lib"));
    std::vector<std::array<int, 3>> out;
    EditSession session{[this](int s, int d1, int d2) { out.push_back({s, d1, d2}); }};
    ParameterModel& model = session.Model();
    RecordingPrompts prompts;
    QStringList said; // the status line's texts, in order
    int takes = 0;    // how often the names were taken in
    LibraryCommands library{
        model,
        session.Sender(),
        prompts,
        {[this] { ++takes; }, [this](const QString& text) { said.append(text); }}};
    IniFile file{path};
    LibraryWatcher watcher{path};
};

// What the status line says after each store and recall, and what reaches the file and the
// fields.
TEST_F(LibraryCommandsTest, StoresAndRecallsByNameAndSaysWhatBecameOfIt) {
    const QString part1 = model.groupDef(0).captionText();
    edit(0, 3);
    std::vector<int> stored;
    enum class Op { Store, Recall, RecallPicked };
    const struct {
        Op op;
        const char* name;
        bool overwrite; // the answer to the overwrite question
        QString said;
        int questions;
    } ops[] = {
        {Op::Store, "", true, QStringLiteral("Type a name to store."), 0},
        {Op::Store, "Bright", true, QStringLiteral("Stored \"Bright\" from %1.").arg(part1), 0},
        {Op::Store, "bright", false, QStringLiteral("\"bright\" was not stored."), 1},
        {Op::Store, "Bright", true, QStringLiteral("Stored \"Bright\" from %1.").arg(part1), 1},
        {Op::RecallPicked, "", true, QStringLiteral("Pick a name from the list to recall it."), 0},
        {Op::Recall, "Dull", true, QStringLiteral("The library holds no patch \"Dull\"."), 0},
        {Op::RecallPicked, "Bright", true,
         QStringLiteral("Recalled \"Bright\" into %1.").arg(part1), 0},
    };
    for (const auto& o : ops) {
        SCOPED_TRACE(o.name);
        prompts.questions.clear();
        prompts.answer = o.overwrite;
        said.clear();
        if (o.op == Op::Store)
            library.StoreNamed(QLatin1String(o.name), 0);
        else if (o.op == Op::Recall)
            library.RecallNamed(QLatin1String(o.name), 0);
        else
            library.RecallPicked(QLatin1String(o.name), 0);
        EXPECT_EQ(said, QStringList{o.said});
        EXPECT_EQ(prompts.questions.size(), o.questions);
        if (o.questions) {
            EXPECT_EQ(prompts.questions.front(),
                      QStringLiteral("%1 already exists. Do you want to overwrite?").arg(o.name));
        }
        if (o.op == Op::Store && o.name[0] == 'B') {
            stored = valuesOf(0);
            edit(0, stored[0] + 1); // away from the stored sound, for the recall to bring back
        }
    }
    EXPECT_EQ(valuesOf(0), stored);
    EXPECT_EQ(IniFile(path).ReadString(QLatin1String(LibraryStore::Section),
                                       QStringLiteral("Bright"), QString()),
              GroupCommands::PatchOf(model, 0));
    EXPECT_GT(takes, 0);
}

// A recall is one step, sent as it is set; a recall of a name the file lacks sends nothing.
TEST_F(LibraryCommandsTest, ARecallIsOneStepSentAtOnce) {
    edit(1, 2);
    library.StoreNamed(QStringLiteral("Pad"), 1);
    edit(1, 4);
    std::vector<QString> steps;
    QObject::connect(&model, &ParameterModel::stepFinished,
                     [&](const ParameterModel::Step& step) { steps.push_back(step.text); });
    out.clear();
    library.RecallNamed(QStringLiteral("None"), 1);
    EXPECT_TRUE(out.empty());
    library.RecallNamed(QStringLiteral("Pad"), 1);
    EXPECT_EQ(steps.back(),
              QStringLiteral("Recall Pad into %1").arg(model.groupDef(1).captionText()));
    // Each field of the group goes out as the model holds it, in the group's order.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front()[0] & 0xF0, 0xB0);
}

// A name that cannot be a patch's writes nothing: the error goes on to the error box, and the
// status line says it too.
TEST_F(LibraryCommandsTest, ANameThatCannotBeStoredSaysWhy) {
    const QString name = QStringLiteral("a=b");
    EXPECT_THROW(library.StoreNamed(name, 0), EMorvishError);
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.front(),
              Prompts::WithFullStop(
                  QStringLiteral("\"a=b\" was not stored: %1").arg(PatchNameProblem(name))));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
