#pragma once

#include "core/ParameterModel.h"
#include "core/Sound.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// A morph: every field of one group, or of all groups, set to the entry between two sources'
// entries, at a position from 0 % (the first source) to 100 % (the second).
namespace Morph {

// The target that stands for every group.
inline constexpr int AllGroups = -1;

// What a morph goes from or to: the values of every field (the sound now, the held A, a setup
// file), or one group's stored patch from the library.
struct Source {
    QString name; // as a message names it: "the sound now", "\"bass\""
    std::optional<Sound> whole;
    QString patch; // when not whole: the patch string
};
Source OfValues(const QString& name, const Sound& sound);
Source OfPatch(const QString& name, const QString& patch);

// Whether a field of this list holds words (the waves, off/on) rather than numbers.
bool HoldsWords(ParameterMap::ValueList list);

// The entry `percent` of the way from `from` to `to`: rounded to the nearest entry, a tie going
// to `to`. A field of words takes `from` below 50 % and `to` from 50 % on.
int Between(int from, int to, int percent, bool words);

// The fields of the target (a group's index or AllGroups), in the window's order.
std::vector<int> FieldsOf(const ParameterModel& model, int target);

// The entries `source` gives the target's fields, in the window's order, each inside its list.
// Throws EMorvishError when the source cannot serve the target: a patch for all groups, or for a
// group of another kind; a patch pair that is no hex number throws the conversion error.
std::vector<int> EntriesFor(const ParameterModel& model, const Source& source, int target);

// Two sources over one target, ready to be set at any position.
class Blend {
public:
    // Throws as EntriesFor does, for either source.
    Blend(const ParameterModel& model, const Source& from, const Source& to, int target);

    int Target() const { return target_; }
    const std::vector<int>& Fields() const { return fields_; }
    // The target's entries at `percent` (0 to 100), in the order of Fields().
    std::vector<int> At(int percent) const;
    // Where the sound the model holds stands on the blend: the position whose entries the
    // target's fields hold now, `hint` when it is one, else the one nearest to it (the lower
    // of two as near); nothing when the sound is at no position.
    std::optional<int> Standing(const ParameterModel& model, int hint) const;
    // Sets every field of the target to its entry at `percent`, writing each one whose entry
    // changed, in the window's order.
    void Apply(ParameterModel& model, int percent) const;

private:
    int target_;
    std::vector<int> fields_;
    std::vector<bool> words_;
    std::vector<int> from_, to_;
};

} // namespace Morph
