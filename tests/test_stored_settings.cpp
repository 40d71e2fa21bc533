#include "core/StoredSettings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using S = StoredSettings;

// Two copies of the program on one store, as two running programs have it: each writes back
// every value at close, and only those it changed reach the store.
TEST(StoredSettings, TwoInstancesOnOneStoreEachWriteOnlyWhatTheyChanged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    {
        S start;
        start.WriteInt(S::KeyEa1Ch, 0);
        start.WriteInt(S::KeyZoom, 100);
        start.WriteString(S::KeyControllerTies, QStringLiteral("1 74 absolute switchab\n"));
        ASSERT_EQ(start.Save(), QSettings::NoError);
    }
    auto first = std::make_unique<S>();
    auto second = std::make_unique<S>();
    first->WriteInt(S::KeyEa1Ch, 5);
    first->WriteString(S::KeyControllerTies, QString());
    ASSERT_EQ(first->Save(), QSettings::NoError);
    second->WriteInt(S::KeyZoom, 150);
    second->WriteInt(S::KeyZoom, 200);
    ASSERT_EQ(second->Save(), QSettings::NoError);

    // At close each writes back what it holds.
    first->WriteInt(S::KeyZoom, 100);
    first.reset();
    second->WriteInt(S::KeyEa1Ch, 0);
    second->WriteString(S::KeyControllerTies, QStringLiteral("1 74 absolute switchab\n"));
    second.reset();

    const S after;
    EXPECT_EQ(after.ReadInt(S::KeyEa1Ch, -1), 5);
    EXPECT_EQ(after.ReadInt(S::KeyZoom, -1), 200);
    EXPECT_EQ(after.ReadString(S::KeyControllerTies), QString());

    // A value set back to what the store held before is written: it is a change of this copy.
    {
        S third;
        third.WriteInt(S::KeyZoom, 125);
        third.WriteInt(S::KeyZoom, 200);
    }
    EXPECT_EQ(S().ReadInt(S::KeyZoom, -1), 200);
}

} // namespace
