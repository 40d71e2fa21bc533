#pragma once

#include "core/Mutation.h"
#include "core/ParameterModel.h"
#include "session/Channels.h"
#include "session/Comparison.h"
#include "session/MidiPorts.h"
#include "session/Reception.h"
#include "session/SessionPorts.h"
#include "session/SetupState.h"
#include "session/Transmitter.h"

#include <QObject>

// One editing session: the sound being edited, the channels of the instrument parts, what
// goes out to the instruments and what comes in from them, the setup file in use, Compare
// A/B's other sound, the mutate amount and the channel the keyboard player plays on. It
// reaches the world only through the output and the clock it is given; the windows are views
// and commands of it.
class EditSession : public QObject {
    Q_OBJECT
public:
    EditSession(SessionPorts::Output& output, const SessionPorts::Clock& clock,
                QObject* parent = nullptr);
    // Sends through `output` and takes the machine's steady clock.
    explicit EditSession(Transmitter::Output output, QObject* parent = nullptr);

    ParameterModel& Model() { return model_; }
    const ParameterModel& Model() const { return model_; }
    Channels& PartChannels() { return channels_; }
    const Channels& PartChannels() const { return channels_; }
    Transmitter& Sender() { return transmitter_; }
    Reception& Receiver() { return reception_; }
    SetupState& Setup() { return setup_; }
    Comparison& HeldSounds() { return comparison_; }

    Mutation::Amount MutateAmount() const { return mutateAmount_; }
    void SetMutateAmount(Mutation::Amount amount) { mutateAmount_ = amount; }

    // The channel index (0 to 15) the keyboard player plays on: the part last entered.
    int PlayerChannel() const { return playerChannel_; }
    void SetPlayerChannel(int index);
    // The player plays on that part's channel as it stands now.
    void PlayPart(Channels::Part part) { SetPlayerChannel(channels_.of(part)); }

signals:
    void playerChannelChanged(int index);

private:
    MidiPorts::SteadyClock ownClock_;
    const SessionPorts::Clock& clock_;
    ParameterModel model_;
    Channels channels_;
    Transmitter transmitter_;
    Reception reception_{model_, clock_};
    SetupState setup_{model_};
    Comparison comparison_{model_};
    Mutation::Amount mutateAmount_ = Mutation::Amount::Some;
    int playerChannel_ = 0;
};
