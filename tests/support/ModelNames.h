#pragma once

#include "core/ParameterModel.h"

#include <gtest/gtest.h>

// Fields and groups of the parameter map by the names the window gives them, for the tests of
// the model and the commands over it. An unknown name fails the test that asks for it.

inline int fieldNamed(const ParameterModel& model, const char* name) {
    const int f = model.fieldNamed(QString::fromLatin1(name));
    EXPECT_NE(f, ParameterModel::None) << name;
    return f;
}

inline int groupNamed(const char* name) {
    const auto groups = ParameterMap::groups();
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name == name)
            return static_cast<int>(i);
    ADD_FAILURE() << name;
    return 0;
}
