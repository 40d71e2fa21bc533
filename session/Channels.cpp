/*
 * Keeps one channel index per part and signals only when the kept index changes.
 */
#include "session/Channels.h"

Channels::Channels(QObject* parent) : QObject(parent) {}

std::size_t Channels::slot(Part part) {
    switch (part) {
    case Part::Ea1Part1:
        return 0;
    case Part::Ea1Part2:
        return 1;
    case Part::Er1:
        break;
    }
    return 2;
}

void Channels::set(Part part, int index) {
    if (index < 0 || index > 15)
        index = -1;
    auto& kept = indexes_[slot(part)];
    if (kept == index)
        return;
    // Stored before the signal, so a slot that calls chosen() reads the new index.
    kept = index;
    emit changed(part, index);
}
