#pragma once

#include "core/ControllerTies.h"

#include <QString>

#include <array>
#include <functional>
#include <string_view>

// What a hardware controller's control can be tied to, one row each: the group menu, Switch
// A/B's menu item, Learn, the ties window and the stored ties all read this table, so that a
// new tiable command is one row here and the code that runs it.
namespace TiableCommands {

using ControllerTies::TargetKind;

// What a tie's index names.
enum class Takes {
    Field,   // the field it moves
    Group,   // the group the command runs on
    Nothing, // the command has no index
};

// How a tie to it is learned while Learn is on.
enum class Learned {
    ByFocus,    // the field with the keyboard focus, or pressed last, is armed
    ByMenuItem, // the command's menu item arms it in place of running it
};

struct Command {
    TargetKind kind;
    // What a tie to it shows, in the ties window and in Learn's menu item; for a group command
    // also its menu item and its undo step. "%1" is the field's name or the group's title.
    std::string_view text;
    Takes takes;
    Learned learned;
    std::string_view storedWord; // its word in the stored ties
};

inline constexpr std::array Table{
    Command{TargetKind::Field, "%1", Takes::Field, Learned::ByFocus, "field"},
    Command{TargetKind::GroupRandom, "Random %1", Takes::Group, Learned::ByMenuItem, "random"},
    Command{TargetKind::GroupSend, "Send %1", Takes::Group, Learned::ByMenuItem, "send"},
    Command{TargetKind::GroupReset, "Reset %1", Takes::Group, Learned::ByMenuItem, "reset"},
    Command{TargetKind::SwitchAB, "Switch A/B", Takes::Nothing, Learned::ByMenuItem, "switchab"},
};

// Each kind's row stands at the kind's own place, so that Of is an index.
constexpr bool RowsInKindOrder() {
    for (std::size_t i = 0; i < Table.size(); ++i)
        if (static_cast<std::size_t>(Table[i].kind) != i)
            return false;
    return true;
}
static_assert(RowsInKindOrder());
static_assert(Table.size() == static_cast<std::size_t>(TargetKind::SwitchAB) + 1);

constexpr const Command& Of(TargetKind kind) {
    return Table[static_cast<std::size_t>(kind)];
}

// The command's text with `name` for its "%1": "Reset EA-1 Part 1", "Switch A/B".
QString Text(TargetKind kind, const QString& name = {});

// "EA-1 Part 1 cutoff", "Reset EA-1 Part 1", "Switch A/B": what `target` moves or runs, with
// the name of its field or the title of its group (empty for an index that names none).
using NameOf = std::function<QString(int index)>;
QString Text(const ControllerTies::Target& target, const NameOf& fieldName,
             const NameOf& groupTitle);

} // namespace TiableCommands
