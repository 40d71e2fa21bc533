#pragma once

#include "core/Sound.h"

#include <QString>
#include <QTime>

#include <vector>

// Compare A/B: a sound held as A against the sound edited from it, B. The parameter model always
// holds the sound that is heard; this keeps the other one. Editing changes whichever is heard,
// so editing while A is heard edits A.
class CompareAB {
public:
    enum class Heard { Nothing, A, B }; // Nothing: no sound is held

    Heard Current() const { return heard_; }
    bool Held() const { return heard_ != Heard::Nothing; }

    // The sound heard now becomes A, and B, the one heard from now on, starts as its copy. What
    // was kept of the other sound before is dropped.
    // `at` is when, for AChanged.
    void Hold(const Sound& now, QTime at = {});

    // Changes to the other sound: `now` (the heard one) is kept as the other, and the other is
    // returned to be shown. Undoing or redoing a switch is a switch too, made with the values the
    // history then puts back. Nothing happens, and `now` comes back, while nothing is held.
    Sound Switch(const Sound& now);

    // A and B as they stand: the heard one is `now`.
    Sound A(const Sound& now) const;
    Sound B(const Sound& now) const;

    // Notes, at `at`, whether A changed since it was last noted (an edit while A is heard):
    // called when a step ends and when an instrument changes a value. Comparing values, not
    // counting changes, so a switch, which only swaps the sounds, changes nothing of A.
    void Notice(const Sound& now, QTime at);
    // When A was held or last seen changed; null while nothing is held.
    QTime AChanged() const { return aChanged_; }

    // The fields where the heard sound and the other differ, in the window's order: what a
    // switch sends.
    std::vector<int> Differing(const Sound& now) const;

    // Which sound is heard: "A"; "B" while it is still A's copy; "B (edited)" once it differs.
    // Empty while nothing is held.
    QString Status(const Sound& now) const;

private:
    Heard heard_ = Heard::Nothing;
    Sound other_{};
    Sound aNoticed_{}; // A when last noted
    QTime aChanged_;
};
