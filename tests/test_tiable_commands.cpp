#include "core/TiableCommands.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace {

using ControllerTies::Target;
using ControllerTies::TargetKind;
using ControllerTies::TieMap;
using TiableCommands::Learned;
using TiableCommands::Takes;

const auto fieldName = [](int i) {
    return i == 3 ? QStringLiteral("EA-1 Part 1 cutoff") : QString();
};
const auto groupTitle = [](int i) { return i == 0 ? QStringLiteral("EA-1 Part 1") : QString(); };

TEST(TiableCommands, WhatATieShows) {
    struct Case {
        Target target;
        const char* text;
    };
    const Case cases[] = {
        {{TargetKind::Field, 3}, "EA-1 Part 1 cutoff"},
        {{TargetKind::GroupRandom, 0}, "Random EA-1 Part 1"},
        {{TargetKind::GroupSend, 0}, "Send EA-1 Part 1"},
        {{TargetKind::GroupReset, 0}, "Reset EA-1 Part 1"},
        {{TargetKind::SwitchAB, 0}, "Switch A/B"},
        {{TargetKind::SwitchAB, 7}, "Switch A/B"}, // its index names nothing
        {{TargetKind::Field, 99}, ""},             // a field that is not there
    };
    for (const Case& c : cases)
        EXPECT_EQ(TiableCommands::Text(c.target, fieldName, groupTitle), QString::fromUtf8(c.text))
            << c.text;
    // The group menu's items and the undo step of a group command.
    EXPECT_EQ(TiableCommands::Text(TargetKind::GroupReset, QStringLiteral("ER-1")),
              QStringLiteral("Reset ER-1"));
}

// Only a field is learned by the focus; every command through its menu item.
TEST(TiableCommands, OnlyAFieldIsLearnedByTheFocus) {
    for (const auto& command : TiableCommands::Table)
        EXPECT_EQ(command.learned == Learned::ByFocus, command.takes == Takes::Field)
            << command.storedWord;
}

// Every row is stored and read back by its own word, with its field, its group or nothing:
// a new row needs nothing more to outlive the program.
TEST(TiableCommands, EveryRowOutlivesTheProgram) {
    TieMap map;
    std::set<std::string_view> words;
    int controller = 0;
    for (const auto& command : TiableCommands::Table) {
        EXPECT_TRUE(words.insert(command.storedWord).second) << command.storedWord;
        map.Learn(0, controller++, {command.kind, command.takes == Takes::Nothing ? 0 : 1});
    }
    const auto nameOf = [](int i) { return QStringLiteral("name%1").arg(i); };
    const auto indexOf = [](const QString& name) {
        return name.startsWith(QLatin1String("name")) ? name.mid(4).toInt() : -1;
    };
    EXPECT_EQ(TieMap::Load(map.Save(nameOf, nameOf), indexOf, indexOf), map);
}

} // namespace
