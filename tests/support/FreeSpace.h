#pragma once

#include "controls/TParamGroup.h"

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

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

// A click on the group's free space through its window, as the platform delivers it: a right
// press there also asks for the context menu.
inline void ClickFreeSpace(TParamGroup* g, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint at = FreeSpace(g);
    ASSERT_EQ(g->childAt(at), nullptr);
    QWidget* window = g->window();
    QTest::mouseClick(window->windowHandle(), button, {}, g->mapTo(window, at));
}
