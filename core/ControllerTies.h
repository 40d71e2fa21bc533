#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What the knobs, faders and buttons of a hardware controller are tied to: each tie joins one
// controller number on one MIDI channel to a field or to a command, with the way the
// controller's values are read.
namespace ControllerTies {

// What a tie moves or runs. A field is named by its index in the model, a group by its index
// among the groups; Switch A/B has no index.
enum class TargetKind { Field, GroupRandom, GroupSend, GroupReset, SwitchAB };

struct Target {
    TargetKind kind = TargetKind::Field;
    int index = 0;
    bool operator==(const Target&) const = default;
};

// How a controller's value is read: a position 0 to 127 (a knob or a fader with ends), or a
// step of an endless encoder in one of its two common forms. Two's complement: 1 to 63 up by
// that many, 65 to 127 down by 128 minus the value. Offset 64: the value less 64.
enum class Mode { Absolute, RelativeTwosComplement, RelativeOffset64 };
inline constexpr Mode Modes[] = {Mode::Absolute, Mode::RelativeTwosComplement,
                                 Mode::RelativeOffset64};

// The text that names a mode, in the ties window and in the settings.
QString ModeName(Mode mode);
std::optional<Mode> ModeNamed(const QString& name);

struct Tie {
    int channel = 0;    // 0 to 15
    int controller = 0; // 0 to 127
    Target target;
    Mode mode = Mode::Absolute;
    bool operator==(const Tie&) const = default;
};

// Every tie, oldest first; one controller of one channel is tied to one target at most.
class TieMap {
public:
    // Ties the controller to the target in absolute mode, in place of whatever it was tied
    // to; a tie it replaces keeps its place in the list. Returns the tie's index.
    int Learn(int channel, int controller, Target target);
    // The tie of that controller, or null.
    const Tie* Find(int channel, int controller) const;
    const std::vector<Tie>& List() const { return ties_; }
    // Out-of-range indexes are ignored.
    void Remove(int index);
    void Clear() { ties_.clear(); }
    void SetMode(int index, Mode mode);
    bool operator==(const TieMap&) const = default;

    // The ties as one text for the settings: one tie a line, "channel controller mode target"
    // with the channel counted from 1 and the target "field <name>", "random <group>",
    // "send <group>", "reset <group>" or "switchab". Names, not indexes, so that the ties
    // outlast a change in the order of the window.
    using NameOf = std::function<QString(int index)>;
    using IndexOf = std::function<int(const QString& name)>; // -1 for an unknown name
    QString Save(const NameOf& fieldName, const NameOf& groupName) const;
    // The ties of `stored` with what `current` changed since `read`: a tie learned or changed
    // since takes the place of the stored one of its controller or is added at the end, a tie
    // removed since is removed; the ties of controllers `current` left as read stay as
    // stored. Two copies of the program thus share one store without undoing each other's
    // changes.
    static TieMap Merged(const TieMap& stored, const TieMap& read, const TieMap& current);

    // Reads what Save wrote. A line that is garbled or names no known field or group is left
    // out and the rest are kept; a later line for the same controller wins.
    static TieMap Load(const QString& text, const IndexOf& fieldNamed, const IndexOf& groupNamed);

private:
    std::vector<Tie> ties_;
};

} // namespace ControllerTies
