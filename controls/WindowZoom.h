#pragma once

#include "controls/LayoutZoom.h"

#include <QPointer>
#include <QSize>

#include <vector>

class QWidget;

// The zoom of a whole window: its area of controls under its menu bar, placed and sized by
// LayoutZoom. The zoom stops at the largest step at which the window fits the available area
// of its screen, and a shown window that grows past the screen's edge moves back onto it.
class WindowZoom {
public:
    // Takes the sizes at 100 % of `area` and of every control inside it, and the fonts of
    // `fontsOnly` (the menu bar and its menus). Call it once every control is built.
    WindowZoom(QWidget* window, QWidget* area, QWidget* menuBar,
               const std::vector<QWidget*>& fontsOnly);

    int Percent() const { return zoom_.Percent(); }
    // The largest step at which the window fits its screen.
    int Largest() const;
    // Places and sizes everything for `percent`; the window takes its new size at once.
    void Apply(int percent);
    // The window sits inside another program's window (a plugin's host's), which grows with
    // it: the usual title bar and border stand in for the frame around it, and it stays where
    // it is put.
    void SetInsideAnother(bool inside) { insideAnother_ = inside; }

private:
    QPointer<QWidget> window_;
    LayoutZoom zoom_;
    QSize actualSize_; // the window's inside at 100 %, menu bar included
    bool insideAnother_ = false;
};
