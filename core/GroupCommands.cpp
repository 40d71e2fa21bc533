/*
 * Edits a group by setting its fields one by one as program changes, and gives its values as the
 * patch text that Recall reads back.
 */
#include "GroupCommands.h"

#include "core/PatchString.h"
#include "core/SharedRandom.h"
#include "core/Sound.h"

namespace GroupCommands {

void Random(ParameterModel& model, int group) {
    for (const int field : model.fieldsOf(group)) {
        if (model.def(field).keptByRandom)
            continue;
        // With 128 entries the bound is 127 and the draw ends at 126.
        model.set(field, SharedRandom::below(model.itemCount(field) - 1), ChangeOrigin::Program);
    }
}

void Reset(ParameterModel& model, int group) {
    for (const int field : model.fieldsOf(group)) {
        model.set(field, model.def(field).positionDefault, ChangeOrigin::Program);
    }
}

QString PatchOf(const ParameterModel& model, int group) {
    return BuildPatchString(Sound::Of(model).group(group));
}

void Recall(ParameterModel& model, int group, const QString& patch) {
    int k = 0;
    for (const int field : model.fieldsOf(group)) {
        // Pairs match fields by position alone, so changing a group's child order would send
        // stored values to other fields.
        const std::optional<int> number = PatchPair(patch, k);
        if (!number)
            return; // the patch has ended: later fields keep their values and are not written
        model.set(field, *number, ChangeOrigin::Program);
        ++k;
    }
}

} // namespace GroupCommands
