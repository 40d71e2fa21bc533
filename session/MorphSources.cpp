/*
 * Keeps, for each end of a morph, the kind chosen, the source, and a sentence for when there is
 * none. The Take methods and UseSetup all finish in take, which sets the three together, so an old
 * reason is cleared once a source is there. ReadHeld refreshes the ends that use A and tells
 * whether their source really changed.
 */
#include "session/MorphSources.h"

#include "core/Prompts.h"
#include "core/SetupFile.h"

#include <QFileInfo>

namespace {

constexpr const char* EndNames[] = {"from", "to"};
constexpr const char* NothingHeld = "Nothing is held as A: choose Edit \u25B8 Hold as A first";
constexpr const char* PickPatch = "Pick a patch to morph %1.";
constexpr const char* ChooseFile = "Choose the setup file to morph %1 with the File... button";

} // namespace

MorphSources::MorphSources(const ParameterModel& model, const Comparison& compare)
    : model_(model), compare_(compare) {
    // Both ends start with the model's sound at construction, before anything is chosen.
    for (int end = 0; end < 2; ++end)
        TakeNow(end);
}

QString MorphSources::EndName(int end) {
    // The index is not checked: `end` must be 0 or 1.
    return QLatin1String(EndNames[std::size_t(end)]);
}

void MorphSources::take(int end, Kind kind, std::optional<Morph::Source> source,
                        const QString& missing) {
    End& e = at(end);
    e.kind = kind;
    e.source = std::move(source);
    e.missing = e.source ? QString() : Prompts::WithFullStop(missing);
}

void MorphSources::TakeNow(int end) {
    take(end, KindNow, Morph::OfValues(QStringLiteral("the sound now"), Sound::Of(model_)), {});
}

void MorphSources::TakeHeld(int end) {
    if (const std::optional<Comparison::HeldSound> a = compare_.A())
        take(end, KindHeldA, Morph::OfValues(QStringLiteral("A"), a->sound), {});
    else
        take(end, KindHeldA, std::nullopt, QString::fromUtf8(NothingHeld));
}

void MorphSources::TakePatch(int end, const QString& name, const QString& patch) {
    take(end, KindPatch, Morph::OfPatch(QStringLiteral("\"%1\"").arg(name), patch), {});
}

void MorphSources::TakeNoPatch(int end) {
    take(end, KindPatch, std::nullopt, QString::fromLatin1(PickPatch).arg(EndName(end)));
}

void MorphSources::TakeSetup(int end, const QString& fileName) {
    at(end).setup = Morph::OfValues(QFileInfo(fileName).fileName(), SetupFile::Read(fileName));
    UseSetup(end);
}

// The sound read from the file is kept apart from the source, so an end can switch to another kind
// and back without reading the file again.
void MorphSources::UseSetup(int end) {
    take(end, KindSetup, at(end).setup, QString::fromLatin1(ChooseFile).arg(EndName(end)));
}

bool MorphSources::ReadHeld(int target, const std::vector<int>& left) {
    bool changed = false;
    for (int end = 0; end < 2; ++end) {
        if (kind(end) != KindHeldA)
            continue;
        // This must be a copy, because TakeHeld overwrites the optional that source(end) refers
        // to.
        const std::optional<Morph::Source> before = source(end);
        TakeHeld(end);
        const std::optional<Morph::Source>& now = source(end);
        // A appearing or vanishing is a change; missing both times is none. If both exist but
        // differ, the target's entries decide: when the last move left 10 and 20 and A now gives
        // 10 and 20, the earlier source is put back, so the morph does not take its own result as
        // a new start. With 10 and 21 it counts as changed.
        if (before.has_value() != now.has_value()) {
            changed = true;
        } else if (before && before->whole != now->whole) {
            // A heard A that holds just what the last move left was changed by that move only:
            // it stays the source it was.
            if (!left.empty() && Morph::EntriesFor(model_, *now, target) == left)
                at(end).source = before;
            else
                changed = true;
        }
    }
    return changed;
}

std::optional<QTime> MorphSources::HeldChanged() const {
    if (const std::optional<Comparison::HeldSound> a = compare_.A())
        return a->changed;
    return std::nullopt;
}
