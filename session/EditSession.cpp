/*
 * Joins the parts of one editing session and offers two ways out to the instruments: a port object
 * wrapped in a lambda, or a ready-made send function.
 */
#include "session/EditSession.h"

#include "core/MidiChannel.h"

#include <utility>

// `output` and `clock` are held by reference, so both must outlive the session.
EditSession::EditSession(SessionPorts::Output& output, const SessionPorts::Clock& clock,
                         QObject* parent)
    : QObject(parent), clock_(clock),
      transmitter_(model_, channels_, [&output](int status, int data1, int data2) {
          output.SendShort(status, data1, data2);
      }) {}

EditSession::EditSession(Transmitter::Output output, QObject* parent)
    : QObject(parent), clock_(ownClock_), transmitter_(model_, channels_, std::move(output)) {}

// The signal goes out even when the channel stays the same, and carries the stored value.
void EditSession::SetPlayerChannel(int index) {
    playerChannel_ = ChannelIndex(index);
    emit playerChannelChanged(playerChannel_);
}
