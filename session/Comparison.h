#pragma once

#include "core/CompareAB.h"
#include "core/ParameterModel.h"
#include "core/Sound.h"

#include <QObject>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>
#include <vector>

// Compare A/B over the model: the model holds the sound heard, this keeps the other one
// (CompareAB) and follows the model, so that the status and when A last changed are always
// those of the sounds as they stand.
class Comparison : public QObject {
    Q_OBJECT
public:
    // `clock` gives the time of day for when A changed; the system's clock when empty.
    explicit Comparison(ParameterModel& model, std::function<QTime()> clock = {},
                        QObject* parent = nullptr);

    const CompareAB& State() const { return compare_; }
    bool Held() const { return compare_.Held(); }

    // The model's sound becomes A, and B, heard from now on, starts as its copy.
    void Hold();
    // The fields where the heard sound and the other differ, in the window's order: what a
    // switch changes.
    std::vector<int> Differing() const { return compare_.Differing(Sound::Of(model_)); }
    // Changes to the other sound: the model's sound is kept as the other, and the other is
    // returned to be set. An undo or redo of a switch is a switch too, made once the history
    // has put the values back. The model's sound comes back while nothing is held.
    Sound Switch();

    // "A", "B" or "B (edited)"; empty while nothing is held.
    QString Status() const { return compare_.Status(Sound::Of(model_)); }

    // A as it stands (the model's sound while A is heard) and when it last changed; nothing
    // while no sound is held. Read each time it is used, so A's edits count.
    struct HeldSound {
        Sound sound;
        QTime changed;
    };
    std::optional<HeldSound> A() const;

signals:
    // Status() turned: a hold, a switch, or an edit that makes B differ from A or match it
    // again.
    void statusChanged(const QString& status);

private:
    void notice();
    void showStatus();

    ParameterModel& model_;
    std::function<QTime()> clock_;
    CompareAB compare_;
    QString status_; // as told last
};
