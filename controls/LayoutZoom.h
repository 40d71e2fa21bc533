#pragma once

#include <QFont>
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
// drifts from one step to the next. A box that holds text (a label, a check box) grows to fit
// its text where the text outgrows the zoomed box, and moves left, with the texts beside it,
// where it would then reach past its group's right edge. The hints and the window's own windows
// (the library, the monitor, the keyboard map, its questions) follow the zoom through their fonts:
// each is taken up as it is first polished, however late it is built.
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

    // Makes `window`'s text follow the zoom from now on, its present font taken as its size at
    // 100 %. The window's own layout sizes its controls to the text. Windows parented to the
    // zoomed window are taken up by themselves; this is for any other.
    void Follow(QWidget* window);

private:
    struct Base {
        QPointer<QWidget> widget;
        QRect geometry;
        bool placed; // false: only the font follows the zoom
        int pixelSize;
        double pointSize; // for a font given in points (pixelSize -1)
    };

    void take(QWidget* widget, bool placed);
    // Moves left, as little as needed, the labels and check boxes whose text reaches past their
    // container's right edge, and the ones beside them they would then run into.
    void keepTextsInside(int percent);
    static void setFontSize(QWidget* widget, const Base& base, int percent);

    // Takes up the windows parented to the zoomed window as they are polished.
    class WindowWatch;
    std::unique_ptr<WindowWatch> watch_;
    std::vector<Base> windows_;
    QFont hintBase_;

    // The check boxes draw their box through this style, sized for the zoom.
    class IndicatorStyle;
    std::unique_ptr<IndicatorStyle> indicators_;
    QPointer<QWidget> area_;
    QSize areaSize_;
    std::vector<Base> bases_;
    int percent_ = 100;
};
