#pragma once

#include <QRect>
#include <QSize>

#include <vector>

// The window's zoom, in percent of the layout's own size: 100 % to 300 % in steps of 25 %.
// The layout is kept in pixels at 100 %; these rules turn its lengths into the zoomed ones.
namespace Zoom {

constexpr int Actual = 100;
constexpr int Minimum = 100;
constexpr int Maximum = 300;
constexpr int Step = 25;

// The next step up or down, kept inside the range.
int In(int percent);
int Out(int percent);

// A stored zoom as the window takes it: a step inside the range as it is, anything else
// (a value between steps, out of range, or no number at all) gives the actual size.
int FromStored(int percent);

// A length of the layout at this zoom, to the nearest pixel.
int Scale(int length, int percent);
double Scale(double length, int percent);

// A rectangle of the layout at this zoom. Its edges are scaled, not its size, so rectangles
// that meet or line up at 100 % still do.
QRect Scale(const QRect& rect, int percent);

// A length of the layout at this zoom, rounded up: a box that holds text never comes out a
// pixel short of it.
int ScaleUp(int length, int percent);

// The left edges that keep boxes of text inside their container, whose inside runs from `left`
// to `right` (the first x past it). `texts` are the boxes as the layout places them, each as wide
// as its text in the font in use, which may be wider than the layout allowed for. A box that
// fits stays where it is; one that reaches past `right` moves left just enough, and pushes the
// boxes on its left on the same line (those whose heights overlap) so that each keeps `gap` to
// the one it stands before (or the smaller gap it had, when the two did not meet in the layout)
// and none runs into another; none moves past `left`. A line too full for `gap` keeps a smaller
// one, down to none; in a line wider than the container the first texts overlap.
std::vector<int> KeepInside(const std::vector<QRect>& texts, int left, int right, int gap);

// The largest step at which a window of `actual` size at 100 % (its frame of `frame` not
// zoomed) fits in `available`; the smallest step when none does.
int Largest(QSize actual, QSize frame, QSize available);

} // namespace Zoom
