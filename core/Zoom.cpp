#include "Zoom.h"

#include <algorithm>
#include <numeric>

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

namespace {

// KeepInside with this gap; false when a box would have to go past `left`.
bool keepInside(const std::vector<QRect>& texts, const std::vector<std::size_t>& order, int left,
                int right, int gap, std::vector<int>& lefts) {
    bool fits = true;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const QRect& box = texts[order[i]];
        int end = right;
        for (std::size_t j = 0; j < i; ++j) {
            const QRect& after = texts[order[j]];
            const bool sameLine = box.top() <= after.bottom() && after.top() <= box.bottom();
            if (!sameLine || after.left() == box.left())
                continue;
            // A smaller gap than the least is kept, where the two did not meet already.
            const int laidOutGap = after.left() - (box.left() + box.width());
            end = std::min(end,
                           lefts[order[j]] - (laidOutGap <= 0 ? gap : std::min(gap, laidOutGap)));
        }
        const int placed = std::min(box.left(), end - box.width());
        if (placed < left && placed < box.left())
            fits = false;
        lefts[order[i]] = std::max(std::min(left, box.left()), placed);
    }
    return fits;
}

} // namespace

std::vector<int> KeepInside(const std::vector<QRect>& texts, int left, int right, int gap) {
    // From the right: a box's place is settled by the boxes after it on its line.
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return texts[a].left() > texts[b].left();
    });
    std::vector<int> lefts(texts.size());
    // A line too full for the gap closes it up as far as it must.
    for (int tried = std::max(gap, 0); tried > 0; --tried)
        if (keepInside(texts, order, left, right, tried, lefts))
            return lefts;
    keepInside(texts, order, left, right, 0, lefts);
    return lefts;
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
