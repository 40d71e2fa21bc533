#pragma once

#include "core/ParameterModel.h"

#include <QString>

#include <functional>
#include <vector>

// The commands over one group of fields: each walks the group in child order and sends the
// fields it visits through `send`, one after the other. A failed send ends the command: the
// fields after it keep their values and are not sent.
namespace GroupCommands {

using Send = std::function<void(int field)>;

// Every field not kept by Random takes a value drawn from the shared generator, from 0 to
// the list's count - 2, and is sent.
void Random(ParameterModel& model, int group, const Send& send);

// Every field takes its default value and is sent.
void Reset(ParameterModel& model, int group, const Send& send);

// Every field is sent as it stands; nothing changes.
void SendGroup(const ParameterModel& model, int group, const Send& send);

// Every group in the window's order, as SendGroup does each.
void SendAll(const ParameterModel& model, const Send& send);

// The group's values as a stored patch: its view of the sound, as the library's text.
QString PatchOf(const ParameterModel& model, int group);

// A stored patch's values into the group, each field set and sent in turn. Fields past the end
// of the patch keep their values and are not sent; a pair that is no hex number ends the recall
// with the conversion error, after the fields before it were set and sent.
void Recall(ParameterModel& model, int group, const QString& patch, const Send& send);

} // namespace GroupCommands
