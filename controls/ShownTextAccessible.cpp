/*
 * Answers text queries from what ShownText() returns at the moment of the call, keeping no copy,
 * and gives empty answers about selection, geometry and attributes.
 */
#include "ShownTextAccessible.h"

#include <QPoint>
#include <QRect>

#include <algorithm>

void ShownTextAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString ShownTextAccessible::text(int startOffset, int endOffset) const {
    const QString shown = ShownText();
    // The end is settled first because it bounds the start: with "127", (1, -1) gives "27" and (5,
    // 2) gives an empty text.
    if (endOffset < 0 || endOffset > shown.size())
        endOffset = static_cast<int>(shown.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return shown.mid(startOffset, endOffset - startOffset);
}

int ShownTextAccessible::characterCount() const {
    return static_cast<int>(ShownText().size());
}

QRect ShownTextAccessible::characterRect(int) const {
    return {};
}

int ShownTextAccessible::offsetAtPoint(const QPoint&) const {
    return -1;
}

QString ShownTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}
