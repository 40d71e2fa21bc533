/*
 * Holds the ties of a hardware controller and turns them into settings text and back. Channel and
 * controller together are the key: Learn replaces the tie that has the key or appends one, and
 * Load builds its map through Learn, so a key is not added twice. The words for targets come from
 * the TiableCommands table in both directions, while the caller's functions turn indexes into
 * names and names into indexes.
 */
#include "ControllerTies.h"

#include "core/TiableCommands.h"

#include <QStringList>

#include <algorithm>

namespace ControllerTies {

namespace {

using TiableCommands::Takes;

QString wordOf(std::string_view word) {
    return QString::fromLatin1(word.data(), qsizetype(word.size()));
}

struct ModeWord {
    Mode mode;
    const char* word;
};
constexpr ModeWord ModeWords[] = {
    {Mode::Absolute, "absolute"},
    {Mode::RelativeTwosComplement, "relative"},
    {Mode::RelativeOffset64, "offset64"},
};

// A whole decimal number within [low, high], or nothing.
std::optional<int> number(const QString& text, int low, int high) {
    bool ok = false;
    // toInt also clears ok on overflow, so a number too long for an int is refused like a word.
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

QString ModeName(Mode mode) {
    for (const auto& m : ModeWords)
        if (m.mode == mode)
            return QLatin1String(m.word);
    return {};
}

std::optional<Mode> ModeNamed(const QString& name) {
    for (const auto& m : ModeWords)
        if (name == QLatin1String(m.word))
            return m.mode;
    return std::nullopt;
}

// A relearned controller goes back to absolute mode as well, since the whole tie is overwritten;
// another mode has to be set after this call.
int TieMap::Learn(int channel, int controller, Target target) {
    const Tie tie{channel, controller, target, Mode::Absolute};
    const auto same = std::find_if(ties_.begin(), ties_.end(), [&](const Tie& t) {
        return t.channel == channel && t.controller == controller;
    });
    if (same != ties_.end()) {
        *same = tie;
        return static_cast<int>(same - ties_.begin());
    }
    ties_.push_back(tie);
    return static_cast<int>(ties_.size()) - 1;
}

const Tie* TieMap::Find(int channel, int controller) const {
    for (const Tie& tie : ties_)
        if (tie.channel == channel && tie.controller == controller)
            return &tie;
    return nullptr;
}

void TieMap::Remove(int index) {
    if (index >= 0 && index < static_cast<int>(ties_.size()))
        ties_.erase(ties_.begin() + index);
}

void TieMap::SetMode(int index, Mode mode) {
    if (index >= 0 && index < static_cast<int>(ties_.size()))
        ties_[std::size_t(index)].mode = mode;
}

TieMap TieMap::Merged(const TieMap& stored, const TieMap& read, const TieMap& current) {
    TieMap merged = stored;
    auto& ties = merged.ties_;
    const auto sameController = [](const Tie& tie) {
        return [&tie](const Tie& t) {
            return t.channel == tie.channel && t.controller == tie.controller;
        };
    };
    // A key that was read but is gone from current was removed since, so its stored tie goes too,
    // even if that has another target by now.
    for (const Tie& was : read.ties_)
        if (!current.Find(was.channel, was.controller))
            std::erase_if(ties, sameController(was));
    for (const Tie& now : current.ties_) {
        // An unchanged tie is skipped, so whatever the store now holds for that controller stands,
        // its removal included.
        if (const Tie* was = read.Find(now.channel, now.controller); was && *was == now)
            continue;
        if (const auto held = std::find_if(ties.begin(), ties.end(), sameController(now));
            held != ties.end())
            *held = now;
        else
            ties.push_back(now);
    }
    return merged;
}

QString TieMap::Save(const NameOf& fieldName, const NameOf& groupName) const {
    QString text;
    for (const Tie& tie : ties_) {
        const auto& command = TiableCommands::Of(tie.target.kind);
        QString target = wordOf(command.storedWord);
        // A name must hold no blank: Load splits the line at blanks and takes exactly five words
        // here.
        if (command.takes == Takes::Field)
            target += QLatin1Char(' ') + fieldName(tie.target.index);
        else if (command.takes == Takes::Group)
            target += QLatin1Char(' ') + groupName(tie.target.index);
        // Channel 0, controller 7 in absolute mode is written as 1 7 absolute, then the target.
        // Mode and target go in with one call, so a percent sign in a name is not read as a place
        // marker.
        text += QStringLiteral("%1 %2 %3 %4\n")
                    .arg(tie.channel + 1)
                    .arg(tie.controller)
                    .arg(ModeName(tie.mode), target);
    }
    return text;
}

TieMap TieMap::Load(const QString& text, const IndexOf& fieldNamed, const IndexOf& groupNamed) {
    TieMap map;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() < 4)
            continue;
        const auto channel = number(words[0], 1, 16);
        const auto controller = number(words[1], 0, 127);
        const auto mode = ModeNamed(words[2]);
        const auto& table = TiableCommands::Table;
        const auto command =
            std::find_if(table.begin(), table.end(), [&](const TiableCommands::Command& c) {
                return words[3] == wordOf(c.storedWord);
            });
        if (!channel || !controller || !mode || command == table.end())
            continue;
        Target target{command->kind, 0};
        if (command->takes == Takes::Nothing) {
            if (words.size() != 4)
                continue;
        } else {
            if (words.size() != 5)
                continue;
            target.index =
                command->takes == Takes::Field ? fieldNamed(words[4]) : groupNamed(words[4]);
            if (target.index < 0)
                continue;
        }
        // Learn sets absolute mode, so the mode read is put in afterwards at the index it returns.
        // A second line for the same key overwrites the first in its place.
        map.SetMode(map.Learn(*channel - 1, *controller, target), *mode);
    }
    return map;
}

} // namespace ControllerTies
