#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

class QStyle;

// Zooms a window's controls. The controls are laid out in pixels at 100 %; this takes each
// one's place and font size once, at 100 %, and every zoom places the control and sizes its
// font from those, so the text is drawn anew at its size (never a scaled picture) and nothing
// drifts from one step to the next.
class LayoutZoom {
public:
    // Takes the sizes at 100 % of `area`, of every control inside it, and the fonts of
    // `fontsOnly` (controls outside the area that follow a layout of their own, as the menu
    // bar and its menus do). Call it once every control is built.
    LayoutZoom(QWidget* area, const std::vector<QWidget*>& fontsOnly);
    ~LayoutZoom();
    LayoutZoom(const LayoutZoom&) = delete;
    LayoutZoom& operator=(const LayoutZoom&) = delete;

    // Places and sizes everything for `percent`; the area takes its zoomed size as its fixed
    // size.
    void Apply(int percent);
    int Percent() const { return percent_; }

private:
    struct Base {
        QPointer<QWidget> widget;
        QRect geometry;
        bool placed; // false: only the font follows the zoom
        int pixelSize;
        double pointSize; // for a font given in points (pixelSize -1)
    };

    void take(QWidget* widget, bool placed);

    // The check boxes draw their box through this style, sized for the zoom.
    class IndicatorStyle;
    std::unique_ptr<IndicatorStyle> indicators_;
    QPointer<QWidget> area_;
    QSize areaSize_;
    std::vector<Base> bases_;
    int percent_ = 100;
};
