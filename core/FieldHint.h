#pragma once

#include "core/ParameterMap.h"

#include <QString>

// The tool tip of a parameter field: where it sits, what it holds and where it goes.
namespace FieldHint {

// The values of a list as a hint names them: "0 to 127" for numbers, else every entry as
// shown, "off, on".
QString RangeText(ParameterMap::ValueList list);

// "ER-1 Synth 1 — pitch: 0 to 127, NRPN 2:0"
QString Text(const ParameterMap::GroupDef& group, const ParameterMap::FieldDef& field);

} // namespace FieldHint
