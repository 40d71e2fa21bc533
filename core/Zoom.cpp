/*
 * Turns lengths at 100 % into zoomed pixels and keeps zoom values on the steps of the range. In
 * and Out pass their argument through FromStored first, so an invalid one steps from 100. The
 * scaling functions use the percent as given, unchecked.
 */
#include "Zoom.h"

#include <algorithm>

namespace Zoom {

int In(int percent) {
    return std::min(FromStored(percent) + Step, Maximum);
}

int Out(int percent) {
    return std::max(FromStored(percent) - Step, Minimum);
}

int FromStored(int percent) {
    if (percent < Minimum || percent > Maximum || (percent - Minimum) % Step != 0)
        return Actual;
    return percent;
}

int Scale(int length, int percent) {
    // Rounded half away from zero, the same way on both sides of the origin.
    const long long scaled = static_cast<long long>(length) * percent;
    return static_cast<int>(scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100));
}

// 9 at 125 % is 11.25: 12 here, 11 from Scale. Below zero, integer division already rounds up.
int ScaleUp(int length, int percent) {
    const long long scaled = static_cast<long long>(length) * percent;
    return static_cast<int>(scaled >= 0 ? (scaled + 99) / 100 : -(-scaled / 100));
}

int Largest(QSize actual, QSize frame, QSize available) {
    for (int percent = Maximum; percent > Minimum; percent -= Step) {
        if (ScaleUp(actual.width(), percent) + frame.width() <= available.width() &&
            ScaleUp(actual.height(), percent) + frame.height() <= available.height())
            return percent;
    }
    // Reached without testing the fit at Minimum.
    return Minimum;
}

double Scale(double length, int percent) {
    return length * percent / 100.0;
}

QRect Scale(const QRect& rect, int percent) {
    const int left = Scale(rect.x(), percent);
    const int top = Scale(rect.y(), percent);
    const int right = Scale(rect.x() + rect.width(), percent);
    const int bottom = Scale(rect.y() + rect.height(), percent);
    // With x 1 and width 1 at 125 %, edges 1.25 and 2.5 become 1 and 3, so the width is 2.
    return {left, top, right - left, bottom - top};
}

} // namespace Zoom
