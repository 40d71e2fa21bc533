#pragma once

#include <QRect>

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

} // namespace Zoom
