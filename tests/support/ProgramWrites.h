#pragma once

#include "core/ParameterModel.h"

#include <QObject>

#include <utility>
#include <vector>

// The program's writes the model tells, in order, each with the value it left: what a
// command's transmitter sends.
struct ProgramWrites {
    explicit ProgramWrites(ParameterModel& model) {
        QObject::connect(&model, &ParameterModel::written,
                         [this, &model](int field, ChangeOrigin origin) {
                             if (origin == ChangeOrigin::Program)
                                 writes.emplace_back(field, model.value(field));
                         });
    }
    std::vector<int> fields() const {
        std::vector<int> out;
        for (const auto& w : writes)
            out.push_back(w.first);
        return out;
    }
    void clear() { writes.clear(); }
    std::vector<std::pair<int, int>> writes; // field, value
};
