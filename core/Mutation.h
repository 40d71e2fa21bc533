#pragma once

#include "core/GroupCommands.h"
#include "core/ParameterModel.h"
#include "core/Sound.h"

#include <QString>

#include <random>
#include <span>
#include <vector>

// Small random variations of a sound: every field of a group steps a few entries away from the
// one it holds, so the sound stays recognisable. The fields that Random keeps (the levels and
// the EA-1 "Porta") are kept here too.
namespace Mutation {

// How far a field may move, in percent of its list's length.
enum class Amount { Slight, Some, Much };
inline constexpr Amount Amounts[] = {Amount::Slight, Amount::Some, Amount::Much};

int Percent(Amount amount);
// "Slight", "Some", "Much": the menus' words, and what the settings keep.
QString Name(Amount amount);
// The amount of that name (letter case ignored), or `fallback`.
Amount Named(const QString& name, Amount fallback);

// The most entries a field of `count` entries moves at `amount`: the amount's share of the
// list, rounded to the nearest entry. 0 means the field stays (a two-entry switch at Slight).
int Reach(int count, Amount amount);

// A value of a list of `count` entries drawn uniformly from the entries within `reach` of
// `value`, the list's ends cutting the window short, and never `value` itself: a field moves
// at least one entry whenever its reach is one or more.
int Moved(int value, int count, int reach, std::mt19937& random);

// `sound` with the fields of `group` mutated: each field not kept by Random moved as Moved does
// at the amount's reach, the other groups as they were. The model is read only for the fields'
// lists.
Sound Mutated(const ParameterModel& model, int group, const Sound& sound, Amount amount,
              std::mt19937& random);

// Sets the group's fields to `values` in child order, writing only the fields that change.
void Apply(ParameterModel& model, int group, std::span<const int> values);

// The menu command: the group mutated and its changed fields written, as one step of the
// model ("Mutate <caption>").
void MutateGroup(ParameterModel& model, int group, Amount amount, std::mt19937& random);

// Every group in the window's order, as MutateGroup does each, all as one step.
void MutateAll(ParameterModel& model, Amount amount, std::mt19937& random);

} // namespace Mutation
