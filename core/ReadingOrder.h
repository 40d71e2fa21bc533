#pragma once

#include <QRect>

#include <vector>

// The order in which the keyboard walks boxes laid out in groups: group by group, and within a
// group row by row from the top, each row from left to right. A box belongs to the row of the
// first box above it (or level with it) whose height it overlaps, so a box set a few pixels
// lower than its neighbours is read with them.
namespace ReadingOrder {

struct Box {
    int group; // groups are read in ascending order
    QRect rect;
};

// The indexes of `boxes` in reading order.
std::vector<int> Of(const std::vector<Box>& boxes);

} // namespace ReadingOrder
