#pragma once

#include "core/Morph.h"
#include "core/ParameterModel.h"
#include "session/Comparison.h"
#include "session/MorphSources.h"
#include "session/Transmitter.h"

#include <QDialog>
#include <QTime>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class PatchListModel;
class Prompts;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class TEditHistory;

// The morph window: two sources (the sound now, the held A, a library patch or a setup file), a
// target (one group or all groups) and a slider from 0 % (the first source) to 100 % (the
// second). Each position sets the target's fields to the entries between the two sources' and
// sends those that changed. A drag of the slider, or one press of a key on it (held as long as
// you like), is one undo step. Each source is read when it is chosen, and the sound now again
// whenever the window is shown; the held A is read again before each step, so its edits count.
// Before each step and after an undo or redo of one, the slider goes to where the sound heard
// stands between the sources; a sound that was on the slider and is no longer (changed another
// way) has the ends read again, and the status line says so.
class MorphWindow : public QDialog {
    Q_OBJECT
public:
    using SourceKind = MorphSources::Kind;
    static constexpr SourceKind KindNow = MorphSources::KindNow;
    static constexpr SourceKind KindHeldA = MorphSources::KindHeldA;
    static constexpr SourceKind KindPatch = MorphSources::KindPatch;
    static constexpr SourceKind KindSetup = MorphSources::KindSetup;
    static constexpr int SourceKindCount = MorphSources::KindCount;

    // The held A is `compare`'s, read each time it is used.
    MorphWindow(ParameterModel& model, PatchListModel& patches, Prompts& prompts,
                const Comparison& compare, Transmitter& transmitter, QWidget* parent = nullptr);

    // The group at `group` (the parameter map's order) or Morph::AllGroups.
    void SetTarget(int group);
    int Target() const;
    // Ends the undo step of a drag or a key press that is still open.
    void EndStep();
    // Each morph step of `history` puts the slider where its sound stands when it is undone or
    // redone.
    void UseHistory(TEditHistory& history) { history_ = &history; }

    // Per source (0: from, 1: to): what it is, and the patch when it is one.
    std::array<QComboBox*, 2> kindBox{};
    std::array<QComboBox*, 2> patchBox{};
    std::array<QLabel*, 2> detail{};
    // Opens the file chooser for a setup-file source; stepping onto that kind opens nothing.
    std::array<QPushButton*, 2> fileButton{};
    QComboBox* targetBox = nullptr;
    QSlider* slider = nullptr;
    QLabel* positionLabel = nullptr;
    QLabel* statusLine = nullptr;
    QPushButton* closeButton = nullptr;

protected:
    // Each press of a key on the slider opens a step, its release ends it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void kindChosen(int which);
    void patchChosen(int which);
    void fileChosen(int which);
    void targetChosen();
    // Reads the source anew; false when a setup file was not read (cancelled, or after the
    // error box): the source then stays as it was. A setup file is asked for only when
    // `askForFile`; otherwise the file read last for this source serves, if any.
    bool take(int which, int kind, bool askForFile = false);
    // The blend of the two sources over the target, the slider at the end of the sound now; when
    // a source is missing or does not fit the target, the status line says why and the slider
    // is disabled.
    void rebuild();
    // Reads the held A again (MorphSources::ReadHeld) and shows when it last changed.
    bool readHeld();
    void showHeldChanged();
    // Puts the slider where the sound heard stands, `hint` first; see the class comment.
    void catchUp(int hint);
    // After an undo or redo of a step that ended at (or started from) `percent`.
    void follow(int percent);
    // Shows the slider at `percent` without moving the sound.
    void place(int percent);
    QString morphsText() const;
    void moved(int percent);
    void beginStep();
    void say(const QString& text);

    ParameterModel& model_;
    PatchListModel& patches_;
    Prompts& prompts_;
    Transmitter& transmitter_;
    MorphSources sources_; // the kind each box showed last that worked, and what it holds
    std::optional<Morph::Blend> blend_;
    int target_ = Morph::AllGroups;
    std::optional<ParameterModel::Transaction> step_;
    TEditHistory* history_ = nullptr;
    int at_ = 0;            // the position the sound was last set to or found at
    bool standing_ = false; // the sound heard is the blend at at_
    int stepFrom_ = 0;      // where the open step started
    std::vector<int> left_; // the target's entries the last move left
    bool failed_ = false;   // a send of this step failed: it moves nothing more
    bool keyHeld_ = false;
};
