#include "GroupCommands.h"

#include "core/PatchString.h"
#include "core/SharedRandom.h"
#include "core/Sound.h"

namespace GroupCommands {

void Random(ParameterModel& model, int group, const Send& send) {
    for (const int field : model.fieldsOf(group)) {
        if (model.def(field).keptByRandom)
            continue;
        model.set(field, SharedRandom::below(model.itemCount(field) - 1), ChangeOrigin::Program);
        send(field);
    }
}

void Reset(ParameterModel& model, int group, const Send& send) {
    for (const int field : model.fieldsOf(group)) {
        model.set(field, model.def(field).positionDefault, ChangeOrigin::Program);
        send(field);
    }
}

void SendGroup(const ParameterModel& model, int group, const Send& send) {
    for (const int field : model.fieldsOf(group))
        send(field);
}

void SendAll(const ParameterModel& model, const Send& send) {
    for (int group = 0; group < model.groupCount(); ++group)
        SendGroup(model, group, send);
}

QString PatchOf(const ParameterModel& model, int group) {
    return BuildPatchString(Sound::Of(model).group(group));
}

void Recall(ParameterModel& model, int group, const QString& patch, const Send& send) {
    int k = 0;
    for (const int field : model.fieldsOf(group)) {
        const std::optional<int> number = PatchPair(patch, k);
        if (!number)
            return; // the patch has ended: later fields keep their values and are not sent
        model.set(field, *number, ChangeOrigin::Program);
        ++k;
        send(field);
    }
}

} // namespace GroupCommands
