#pragma once

#include "controls/TParamGroup.h"

#include <QPoint>

#include <gtest/gtest.h>

// A point of the group box that lies on no field and no label, where a press reaches the group
// itself.
inline QPoint FreeSpace(TParamGroup* g) {
    for (int y = g->height() - 3; y > g->height() / 2; --y)
        for (int x = g->width() - 3; x > g->width() / 2; --x)
            if (!g->childAt(QPoint(x, y)))
                return {x, y};
    ADD_FAILURE() << "no free space in " << g->objectName().toStdString();
    return {};
}
