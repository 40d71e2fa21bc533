#pragma once

#include <QRect>
#include <QSize>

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

// The largest step at which a window of `actual` size at 100 % (its frame of `frame` not
// zoomed) fits in `available`; the smallest step when none does.
int Largest(QSize actual, QSize frame, QSize available);

} // namespace Zoom
