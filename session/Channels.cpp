#include "session/Channels.h"

#include "core/MidiChannel.h"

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
    index = ChannelIndex(index);
    auto& kept = indexes_[slot(part)];
    if (kept == index)
        return;
    kept = index;
    emit changed(part, index);
}
