#pragma once

#include <QString>

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

// A stored patch: each field's list position, in child order, as two upper-case hex digits
// with nothing between them. Positions lie in 0..127, so each pair is "00" to "7F".
QString BuildPatchString(std::span<const int> positions);
inline QString BuildPatchString(std::initializer_list<int> positions) {
    return BuildPatchString(std::span<const int>(positions.begin(), positions.size()));
}

// The number stored for the field at pair index `k` of `value`: characters 2k and 2k + 1, or
// the one character left. nullopt once the value has ended (the field is passed by).
// Throws EConvertError "'$XX' is not a valid integer value" when the pair is not one or two
// hex digits.
std::optional<int> PatchPair(const QString& value, int k);

// Empty when `name` can be stored as a library key and read back unchanged; otherwise the
// reason, for the error box (which adds the full stop).
QString PatchNameProblem(const QString& name);
