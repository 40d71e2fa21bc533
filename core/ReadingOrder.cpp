/*
 * Sorts indexes, not the boxes themselves, in two passes: by group, top and left, then row by row
 * on the left edge alone. The second pass relies on the first, which puts a row's highest box at
 * its start and the rest of the row right behind it.
 */
#include "ReadingOrder.h"

#include <algorithm>
#include <numeric>

namespace ReadingOrder {

std::vector<int> Of(const std::vector<Box>& boxes) {
    std::vector<int> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    // Top to bottom first: each row then starts with its highest box.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Box& p = boxes[std::size_t(a)];
        const Box& q = boxes[std::size_t(b)];
        if (p.group != q.group)
            return p.group < q.group;
        if (p.rect.top() != q.rect.top())
            return p.rect.top() < q.rect.top();
        return p.rect.left() < q.rect.left();
    });
    auto rowStart = order.begin();
    while (rowStart != order.end()) {
        const Box& first = boxes[std::size_t(*rowStart)];
        // The limit stays the first box's bottom, even when a later box reaches lower. With top 10
        // and height 20, bottom() is 29: a box at 29 joins the row, one at 30 starts the next.
        auto rowEnd = std::find_if(rowStart + 1, order.end(), [&](int i) {
            const Box& box = boxes[std::size_t(i)];
            return box.group != first.group || box.rect.top() > first.rect.bottom();
        });
        std::stable_sort(rowStart, rowEnd, [&](int a, int b) {
            return boxes[std::size_t(a)].rect.left() < boxes[std::size_t(b)].rect.left();
        });
        rowStart = rowEnd;
    }
    return order;
}

} // namespace ReadingOrder
