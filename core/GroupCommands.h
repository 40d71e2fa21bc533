#pragma once

#include "core/ParameterModel.h"

#include <QString>

#include <vector>

// The commands over one group of fields: each walks the group in child order and writes the
// fields it visits, one after the other, each written value told by the model's `written` (so
// a command's transmitter sends them in that order). Sending a group as it stands is the
// transmitter's own command.
namespace GroupCommands {

// Every field not kept by Random takes a value drawn from the shared generator, from 0 to
// the list's count - 2.
void Random(ParameterModel& model, int group);

// Every field takes its default value.
void Reset(ParameterModel& model, int group);

// The group's values as a stored patch: its view of the sound, as the library's text.
QString PatchOf(const ParameterModel& model, int group);

// A stored patch's values into the group, each field written in turn. Fields past the end of
// the patch keep their values and are not written; a pair that is no hex number ends the recall
// with the conversion error, after the fields before it were written.
void Recall(ParameterModel& model, int group, const QString& patch);

} // namespace GroupCommands
