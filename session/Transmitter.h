#pragma once

#include "core/ParameterModel.h"
#include "session/Channels.h"

#include <QObject>

#include <exception>
#include <functional>

// What goes out to the instruments, decided by where a change came from. A program command,
// run through Run, is heard at once: every value it writes is sent as it is written, in the
// order the command writes them. A user's edit is sent by the rules of a drag (Continuous Fire
// while it moves, always on its release). A value received from an instrument or a plugin's
// host is never sent.
//
// The failure rule of a many-field send, for every command: every value of the command is set;
// sending stops at the first message that fails; that one failure is thrown once the command
// has ended. A single field sent outside a command (a user's edit) throws at once.
class Transmitter : public QObject {
    Q_OBJECT
public:
    // One short message out: status, first and second data byte.
    using Output = std::function<void(int status, int data1, int data2)>;

    Transmitter(ParameterModel& model, const Channels& channels, Output output,
                QObject* parent = nullptr);

    // Runs a program command. A command run inside another is part of it: the outer one sends
    // on or stops and reports.
    void Run(const std::function<void()>& command);

    // One field as the model holds it, on its part's channel.
    void Send(int field);
    // Every field of a group in child order; every group in the window's order. Nothing
    // changes.
    void SendGroup(int group);
    void SendAll();

    // Continuous Fire: a field moved by a drag or a tied knob is sent while it moves.
    bool ContinuousFire() const { return continuousFire_; }
    void SetContinuousFire(bool on) { continuousFire_ = on; }
    // Whether a move of a field is sent as it happens: a drag's move only when it qualifies as
    // a drag's step (DragStep::Qualifies), a knob's turn always, each with Continuous Fire.
    bool SendsWhileMoving(bool qualifies = true) const { return qualifies && continuousFire_; }
    // A drag's move of `field`: sent when SendsWhileMoving says so.
    void Moved(int field, bool qualifies);
    // A knob's turn of `field` has ended: without Continuous Fire it is sent now, as a drag is
    // on its release.
    void TurnEnded(int field);

private:
    void written(int field, ChangeOrigin origin);
    void out(int field);

    ParameterModel& model_;
    const Channels& channels_;
    Output output_;
    bool continuousFire_ = true;
    int depth_ = 0; // commands open
    std::exception_ptr failure_;
};
