#include "session/EditSession.h"

#include "core/MidiChannel.h"

#include <utility>

EditSession::EditSession(Transmitter::Output output, QObject* parent)
    : QObject(parent), transmitter_(model_, channels_, std::move(output)) {}

void EditSession::SetPlayerChannel(int index) {
    playerChannel_ = ChannelIndex(index);
    emit playerChannelChanged(playerChannel_);
}
