#pragma once

#include "core/Morph.h"
#include "core/ParameterModel.h"
#include "session/Comparison.h"

#include <QString>
#include <QTime>

#include <array>
#include <optional>
#include <vector>

// A morph's two sources, its ends 0 (from) and 1 (to): the sound now, the held A, a library
// patch or a setup file. The sound now is taken when it is chosen (and again when it is taken
// anew), a patch and a setup file when they are chosen; the held A is Compare A/B's, read again
// before each use (ReadHeld), so that its edits count.
class MorphSources {
public:
    enum Kind { KindNow, KindHeldA, KindPatch, KindSetup, KindCount };

    MorphSources(const ParameterModel& model, const Comparison& compare);

    // "from", "to": what the messages call the ends.
    static QString EndName(int end);

    Kind kind(int end) const { return at(end).kind; }
    // What the end holds, or nothing; Missing(end) then says why, as a sentence.
    const std::optional<Morph::Source>& source(int end) const { return at(end).source; }
    QString missing(int end) const { return at(end).missing; }

    // The model's sound as it is now.
    void TakeNow(int end);
    // The held A as it stands; it is missing while nothing is held.
    void TakeHeld(int end);
    // A library patch by its name and its patch string.
    void TakePatch(int end, const QString& name, const QString& patch);
    // No patch picked yet: the end waits for one.
    void TakeNoPatch(int end);
    // Reads the setup file (throws as SetupFile::Read, and then nothing changes) and takes its
    // sound; the file is kept for this end.
    void TakeSetup(int end, const QString& fileName);
    // The setup file read last for this end, or missing when none was.
    void UseSetup(int end);

    // Reads the held A again for the ends that hold it. True when a source changed other than by
    // the morph's own last move: `left` are the entries that move left in the fields of
    // `target` (empty when there is none), and while A is heard a morph edits A, which then is
    // no new source.
    bool ReadHeld(int target, const std::vector<int>& left);
    // When A last changed; nothing while no sound is held.
    std::optional<QTime> HeldChanged() const;

private:
    struct End {
        Kind kind = KindNow;
        std::optional<Morph::Source> source;
        QString missing;
        std::optional<Morph::Source> setup; // the setup file read last
    };
    const End& at(int end) const { return ends_[std::size_t(end)]; }
    End& at(int end) { return ends_[std::size_t(end)]; }
    void take(int end, Kind kind, std::optional<Morph::Source> source, const QString& missing);

    const ParameterModel& model_;
    const Comparison& compare_;
    std::array<End, 2> ends_;
};
