#include "core/Errors.h"
#include "core/SetupFile.h"
#include "session/MorphSources.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MorphSourcesTest : public testing::Test {
protected:
    ParameterModel model;
    Comparison compare{model, [] { return QTime(9, 30); }};
    MorphSources sources{model, compare};

    // Field 0 of the end's source; -1 when it holds none.
    int held(int end) const {
        const auto& source = sources.source(end);
        return source && source->whole ? (*source->whole)[0] : -1;
    }
};

// The sound now and a setup file are taken when chosen; the held A is read again at each use,
// and a change of A that is only the morph's own last move keeps the source it was.
TEST_F(MorphSourcesTest, TheHeldAIsReadWhenUsedTheOthersWhenChosen) {
    model.set(0, 10, ChangeOrigin::User);
    sources.TakeNow(0);
    sources.TakeHeld(1);
    EXPECT_EQ(held(1), -1);
    EXPECT_EQ(sources.missing(1), "Nothing is held as A: choose Edit \u25B8 Hold as A first.");
    EXPECT_FALSE(sources.HeldChanged());

    compare.Hold();
    EXPECT_TRUE(sources.ReadHeld(0, {})); // A came to be
    EXPECT_EQ(held(1), 10);
    EXPECT_EQ(sources.HeldChanged(), QTime(9, 30));
    EXPECT_TRUE(sources.missing(1).isEmpty());

    // B is heard: an edit changes neither A nor the sound now taken.
    model.set(0, 20, ChangeOrigin::User);
    EXPECT_FALSE(sources.ReadHeld(0, {}));
    EXPECT_EQ(held(0), 10);
    EXPECT_EQ(held(1), 10);

    // A is heard: an edit is an edit of A, and a new source...
    compare.Switch().ApplyTo(model, QStringLiteral("Switch to A"));
    model.set(0, 30, ChangeOrigin::User);
    EXPECT_TRUE(sources.ReadHeld(0, {}));
    EXPECT_EQ(held(1), 30);
    // ...but a morph's own move of A is none: the source stays what the move started from.
    model.set(0, 40, ChangeOrigin::Program);
    std::vector<int> left = Morph::EntriesFor(model, *sources.source(1), 0);
    left[0] = 40;
    EXPECT_FALSE(sources.ReadHeld(0, left));
    EXPECT_EQ(held(1), 30);
    EXPECT_EQ(held(0), 10);
    EXPECT_EQ(sources.kind(0), MorphSources::KindNow);
    EXPECT_EQ(sources.kind(1), MorphSources::KindHeldA);
}

TEST_F(MorphSourcesTest, PatchesAndSetupFilesAreTakenWhenChosen) {
    sources.TakeNoPatch(0);
    EXPECT_EQ(sources.kind(0), MorphSources::KindPatch);
    EXPECT_EQ(sources.missing(0), "Pick a patch to morph from.");
    sources.TakePatch(0, QStringLiteral("bass"), QStringLiteral("0102"));
    ASSERT_TRUE(sources.source(0));
    EXPECT_EQ(sources.source(0)->name, "\"bass\"");
    EXPECT_EQ(sources.source(0)->patch, "0102");

    sources.UseSetup(1);
    EXPECT_EQ(sources.missing(1), "Choose the setup file to morph to with the File... button.");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("soft.morvish"));
    Sound soft = Sound::Layout();
    soft[0] = 7;
    SetupFile::Save(file, soft);
    sources.TakeSetup(1, file);
    EXPECT_EQ(held(1), 7);
    EXPECT_EQ(sources.source(1)->name, "soft.morvish");
    // A file that cannot be read leaves the end as it was; the file read last serves again.
    EXPECT_THROW(sources.TakeSetup(1, dir.filePath(QStringLiteral("none.morvish"))), EMorvishError);
    EXPECT_EQ(held(1), 7);
    soft[0] = 8;
    SetupFile::Save(file, soft);
    sources.TakeNow(1);
    sources.UseSetup(1);
    EXPECT_EQ(held(1), 7);
    EXPECT_EQ(sources.kind(1), MorphSources::KindSetup);
}

} // namespace
