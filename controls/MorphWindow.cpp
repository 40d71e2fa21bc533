/*
 * Blends the sound between two chosen sources as a slider moves, and bundles the moves into undo
 * steps. Choosing a source or target closes the open step and rebuilds the blend; while there is
 * no blend the slider is disabled. Before a new gesture, catchUp compares the blend with the
 * model, since the sound may have been changed elsewhere, and puts the slider where the sound
 * stands. Then beginStep opens the step, moved applies each position, and EndStep closes it and
 * tells the history where the slider belongs after an undo or redo.
 */
#include "MorphWindow.h"

#include "controls/EditHistory.h"
#include "core/Errors.h"
#include "core/PatchListModel.h"
#include "core/Prompts.h"
#include "core/SetupFile.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTime>
#include <QVBoxLayout>

#include <exception>

namespace {

// The position in this list is the source kind: take() sets the box's index from the kind and
// kindChosen reads it back. The assertion below checks only the number of texts, so their order
// has to be kept by hand.
constexpr const char* KindTexts[] = {"The sound now", "Held A", "Library patch", "Setup file"};
static_assert(std::size(KindTexts) == MorphWindow::SourceKindCount);
constexpr const char* ChangedAnotherWay =
    "The sound was changed another way since the slider stood at %1 %, so its ends were read "
    "again. ";

// Shift and the keypad flag are let through, while Ctrl, Alt and Meta mark a shortcut that must
// not open a step.
bool movesSlider(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

// The boxes are connected through activated, which only a user's choice emits, so setting an index
// from code does not run the handlers. The slider uses valueChanged, which code triggers as well,
// and place() blocks it for that reason.
MorphWindow::MorphWindow(ParameterModel& model, PatchListModel& patches, Prompts& prompts,
                         const Comparison& compare, Transmitter& transmitter, QWidget* parent)
    : QDialog(parent), model_(model), patches_(patches), prompts_(prompts),
      transmitter_(transmitter), sources_(model, compare) {
    setObjectName(QStringLiteral("MorphWindow"));
    setWindowTitle(QStringLiteral("Morph"));
    auto* form = new QFormLayout;
    for (int which = 0; which < 2; ++which) {
        const QString role = MorphSources::EndName(which);
        QComboBox* kind = kindBox[std::size_t(which)] = new QComboBox(this);
        for (const char* text : KindTexts)
            kind->addItem(QLatin1String(text));
        kind->setAccessibleName(QStringLiteral("Morph %1").arg(role));
        QComboBox* patch = patchBox[std::size_t(which)] = new QComboBox(this);
        patch->setModel(&patches_);
        patch->setModelColumn(PatchListModel::NameColumn);
        // Setting a model makes a combo box pick its first entry; -1 takes that back, so no patch
        // counts as chosen until the user picks one.
        patch->setCurrentIndex(-1);
        patch->setAccessibleName(QStringLiteral("Morph %1 patch").arg(role));
        patch->setEnabled(false);
        QPushButton* file = fileButton[std::size_t(which)] =
            new QPushButton(QStringLiteral("File..."), this);
        file->setAccessibleName(QStringLiteral("Morph %1 setup file").arg(role));
        file->setEnabled(false);
        QLabel* shown = detail[std::size_t(which)] = new QLabel(this);
        shown->setAccessibleName(QStringLiteral("Morph %1 source").arg(role));
        auto* row = new QHBoxLayout;
        row->addWidget(kind);
        row->addWidget(patch, 1);
        row->addWidget(file);
        row->addWidget(shown, 1);
        auto* label = new QLabel(
            which == 0 ? QStringLiteral("&From (0 %):") : QStringLiteral("&To (100 %):"), this);
        label->setBuddy(kind);
        form->addRow(label, row);
        connect(kind, &QComboBox::activated, this, [this, which] { kindChosen(which); });
        connect(patch, &QComboBox::activated, this, [this, which] { patchChosen(which); });
        connect(file, &QPushButton::clicked, this, [this, which] { fileChosen(which); });
    }
    targetBox = new QComboBox(this);
    // Each entry carries its group number as data, and target_ is read from there, because the row
    // is one higher than the group once this entry stands first.
    targetBox->addItem(QStringLiteral("All groups"), Morph::AllGroups);
    for (int group = 0; group < model_.groupCount(); ++group)
        targetBox->addItem(model_.groupDef(group).captionText(), group);
    targetBox->setAccessibleName(QStringLiteral("Morph target"));
    auto* targetLabel = new QLabel(QStringLiteral("&Group:"), this);
    targetLabel->setBuddy(targetBox);
    form->addRow(targetLabel, targetBox);
    connect(targetBox, &QComboBox::activated, this, [this] { targetChosen(); });

    slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(10);
    slider->setAccessibleName(QStringLiteral("Morph position"));
    slider->installEventFilter(this);
    positionLabel = new QLabel(QStringLiteral("0 %"), this);
    // Wide enough for the longest text, so the slider's length does not jump between 9 %, 10 % and
    // 100 %.
    positionLabel->setMinimumWidth(positionLabel->fontMetrics().horizontalAdvance("100 %  "));
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(slider, 1);
    sliderRow->addWidget(positionLabel);
    auto* sliderLabel = new QLabel(QStringLiteral("&Position:"), this);
    sliderLabel->setBuddy(slider);
    form->addRow(sliderLabel, sliderRow);
    // catchUp comes first because it may move the slider or replace the blend; beginStep then
    // notes the corrected position as the step's start.
    connect(slider, &QSlider::sliderPressed, this, [this] {
        catchUp(at_);
        beginStep();
    });
    connect(slider, &QSlider::sliderReleased, this, [this] { EndStep(); });
    connect(slider, &QSlider::valueChanged, this, &MorphWindow::moved);

    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("MorphStatus"));
    statusLine->setAccessibleName(QStringLiteral("Morph status"));
    statusLine->setWordWrap(true);
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(statusLine, 1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    // The time line of a held A follows its edits.
    connect(&model_, &ParameterModel::stepFinished, this, [this] { showHeldChanged(); });

    // The patch lists keep their choice when the library is read anew; the source taken stays.
    take(0, KindNow);
    // With an A held, the window opens as a morph from the sound now to A; without one, both ends
    // are the sound now. Both ends must be taken before rebuild reads them.
    take(1, compare.Held() ? KindHeldA : KindNow);
    rebuild();
}

// An unknown group falls back to row 0, all groups. Setting the index here does not emit
// activated, so the target is stored and the blend rebuilt directly.
void MorphWindow::SetTarget(int group) {
    EndStep();
    const int row = targetBox->findData(group);
    targetBox->setCurrentIndex(row < 0 ? 0 : row);
    target_ = targetBox->currentData().toInt();
    rebuild();
}

int MorphWindow::Target() const {
    return target_;
}

// Takes one end from the given kind and brings its row of controls into line. The widgets are
// touched only after the source was taken: a cancelled dialog, a file that fails to load or an
// unknown kind returns false and leaves the row as it was.
bool MorphWindow::take(int which, int kind, bool askForFile) {
    const auto w = std::size_t(which);
    QComboBox* patch = patchBox[w];
    QString shown;
    switch (kind) {
    case KindNow:
        sources_.TakeNow(which);
        shown = QStringLiteral("taken at %1").arg(QTime::currentTime().toString("HH:mm:ss"));
        break;
    case KindHeldA:
        sources_.TakeHeld(which);
        break;
    case KindPatch: {
        // The box shows the patch model directly, so its index is the model's row. It is -1 when
        // nothing is chosen, and the end is then left without a patch.
        const int row = patch->currentIndex();
        if (row >= 0 && row < patches_.rowCount()) {
            sources_.TakePatch(which, patches_.name(row), patches_.value(row));
            shown = PatchLibrary::KindName(patches_.kind(row));
        } else {
            sources_.TakeNoPatch(which);
        }
        break;
    }
    case KindSetup: {
        if (askForFile) {
            const QString fileName = prompts_.ChooseSetupFile(false, {});
            if (fileName.isEmpty())
                return false; // cancelled: the source stays as it was
            try {
                sources_.TakeSetup(which, fileName);
            } catch (const std::exception& error) {
                prompts_.Error(error);
                return false;
            }
        } else {
            sources_.UseSetup(which);
        }
        // There may be no source yet, if no setup file was chosen for this end; the detail text
        // then stays empty.
        if (const auto& source = sources_.source(which))
            shown = source->name;
        break;
    }
    default:
        return false;
    }
    kindBox[w]->setCurrentIndex(kind);
    patch->setEnabled(kind == KindPatch);
    fileButton[w]->setEnabled(kind == KindSetup);
    detail[w]->setText(shown);
    // Comes after the detail text was set, as it writes the time of the last change over the empty
    // text.
    if (kind == KindHeldA)
        showHeldChanged();
    return true;
}

// Runs after each finished step of the model and writes only to ends that are a held A. Without a
// change time the text stays as it is.
void MorphWindow::showHeldChanged() {
    const std::optional<QTime> changed = sources_.HeldChanged();
    for (int which = 0; which < 2; ++which)
        if (sources_.kind(which) == KindHeldA && changed)
            detail[std::size_t(which)]->setText(
                QStringLiteral("last changed at %1").arg(changed->toString("HH:mm:ss")));
}

void MorphWindow::kindChosen(int which) {
    EndStep();
    const auto w = std::size_t(which);
    // The box already shows the new choice when this runs, so a refusal has to put it back to the
    // kind still in use.
    if (!take(which, kindBox[w]->currentIndex()))
        kindBox[w]->setCurrentIndex(sources_.kind(which)); // what was chosen before stays
    rebuild();
}

void MorphWindow::patchChosen(int which) {
    EndStep();
    take(which, KindPatch);
    rebuild();
}

// The result is not needed: after a cancel or an error the source is unchanged, and the rebuild
// works on it again.
void MorphWindow::fileChosen(int which) {
    EndStep();
    take(which, KindSetup, true);
    rebuild();
}

void MorphWindow::targetChosen() {
    // Closed before target_ changes, so that one undo step does not span two different blends.
    EndStep();
    target_ = targetBox->currentData().toInt();
    rebuild();
}

// Makes the blend anew from both ends and the target. The old one is dropped first, so each early
// return leaves no blend and a disabled slider, with the reason in the status line. moved and
// beginStep rely on that and do nothing without a blend.
void MorphWindow::rebuild() {
    blend_.reset();
    slider->setEnabled(false);
    for (int which = 0; which < 2; ++which) {
        if (!sources_.source(which)) {
            say(sources_.missing(which));
            return;
        }
    }
    try {
        blend_.emplace(model_, *sources_.source(0), *sources_.source(1), target_);
    } catch (const std::exception& error) {
        // A source that does not fit the target: said here, not in a box, so that the arrow
        // keys can go on through the lists.
        say(Prompts::WithFullStop(QString::fromUtf8(error.what())));
        return;
    }
    slider->setEnabled(true);
    // The slider stands at the end that is the sound now, so that its first move starts there:
    // the end of the sound now, or of a held A while A is heard.
    const auto holds = [this](int at) { return blend_->Standing(model_, at) == at; };
    // Starts at 100 only when To alone is the sound now, otherwise at 0. If the sound does not
    // stand there but does at the other end, the slider goes over: from a library patch to a held
    // A that is now heard, 0 fails, 100 holds, and the slider starts at 100. An empty answer from
    // Standing equals neither position.
    int at = sources_.kind(1) == KindNow && sources_.kind(0) != KindNow ? 100 : 0;
    if (!holds(at) && holds(100 - at))
        at = 100 - at;
    place(at);
    // Remembers whether the sound really lies on the blend. catchUp needs it to tell a sound that
    // has left the slider from one that was not on it.
    standing_ = holds(at);
    // These values came from the previous blend and must not be compared with the new one.
    left_.clear();
    say(morphsText());
}

QString MorphWindow::morphsText() const {
    // All three texts go into one arg call, so a patch name that itself contains "%2" is not taken
    // for a placeholder.
    return QStringLiteral("Morphs %1 from %2 to %3.")
        .arg(target_ == Morph::AllGroups ? QStringLiteral("all groups")
                                         : model_.groupDef(target_).captionText(),
             sources_.source(0)->name, sources_.source(1)->name);
}

// Moves the slider without changing the sound: with its signals blocked, moved does not run, so
// the label and at_ are set here.
void MorphWindow::place(int percent) {
    {
        const QSignalBlocker blocker(slider);
        slider->setValue(percent);
    }
    positionLabel->setText(QStringLiteral("%1 %").arg(percent));
    at_ = percent;
}

bool MorphWindow::readHeld() {
    const bool changed = sources_.ReadHeld(target_, left_);
    showHeldChanged();
    return changed;
}

// Brings the slider and the blend into line with the sound before a move. `hint` is the position
// to try for, passed on to Standing. Afterwards there may be no blend, so callers have to check
// again before using it.
void MorphWindow::catchUp(int hint) {
    if (readHeld()) {
        // The ends changed under the slider: where the sound stands is found on the new blend.
        blend_.reset();
        // An error is passed over here because rebuild tries the same ends again and reports it.
        try {
            if (sources_.source(0) && sources_.source(1))
                blend_.emplace(model_, *sources_.source(0), *sources_.source(1), target_);
        } catch (const std::exception&) {
        }
        if (!blend_) {
            rebuild(); // says why
            return;
        }
        left_.clear();
        say(morphsText());
    }
    if (!blend_)
        return;
    // The sound lies on the blend, so it is enough to put the slider there; no end has to be read
    // again.
    if (const std::optional<int> at = blend_->Standing(model_, hint)) {
        place(*at);
        standing_ = true;
        return;
    }
    // A sound that was never on the slider: the next move starts where the slider stands.
    if (!standing_)
        return;
    // Kept because rebuild places the slider anew and overwrites at_. If the slider stood at 40
    // with From as the sound now, and a value was then changed elsewhere, From is taken again, the
    // slider goes to the end that now holds, and the message still names 40 %.
    const int was = at_;
    for (int which = 0; which < 2; ++which)
        if (sources_.kind(which) == KindNow)
            take(which, KindNow);
    rebuild();
    // arg fills in only the fixed sentence; the source names are added afterwards, so a percent
    // sign in them is left alone.
    if (blend_)
        say(QString::fromLatin1(ChangedAnotherWay).arg(was) + morphsText());
}

// Called by the history after an undo or redo. A hidden window can skip it, since showEvent takes
// the changing ends again and rebuilds.
void MorphWindow::follow(int percent) {
    if (isVisible())
        catchUp(percent);
}

// Does nothing while a step is open, so each move may call it and still belong to the step its
// gesture began. A new step also clears failed_, which lets moves reach the sound again after an
// error.
void MorphWindow::beginStep() {
    if (step_ || !blend_)
        return;
    failed_ = false;
    stepFrom_ = at_;
    const QString text = target_ == Morph::AllGroups
                             ? QStringLiteral("Morph all groups")
                             : QStringLiteral("Morph ") + model_.groupDef(target_).captionText();
    step_.emplace(model_, text);
}

// Callable at any time, also with no step open; choosing, hiding and losing the focus all rely on
// this.
void MorphWindow::EndStep() {
    if (step_ && history_) {
        // An undo or redo of the step puts the slider where the sound it leaves stands.
        const int from = stepFrom_;
        const int to = at_;
        // Registered before the step is closed, because the closing is what completes it. The
        // positions are copied, as at_ will have moved on by then, and the guarded pointer covers
        // a history that outlives the window.
        history_->FollowNextStep([window = QPointer<MorphWindow>(this), from, to](bool undone) {
            if (window)
                window->follow(undone ? from : to);
        });
    }
    step_.reset();
    if (history_)
        history_->FollowNextStep(nullptr); // the step changed nothing
    keyHeld_ = false;
}

// Runs for each change of the slider's value that place() did not make. During a drag or a held
// key the step is already open and the position is simply applied.
void MorphWindow::moved(int percent) {
    positionLabel->setText(QStringLiteral("%1 %").arg(percent));
    if (!blend_)
        return;
    // A move that is no drag and no key press held (a click beside the handle, the wheel, a
    // screen reader's setting) is a step of its own.
    const bool alone = !step_ && !slider->isSliderDown() && !keyHeld_;
    // A wheel turn from 30 to 33 arrives with the slider already at 33. catchUp puts it back where
    // the sound stands, say 30, beginStep notes 30 as the start, and place returns it to 33. The
    // step is closed again at the end of this call.
    if (alone) {
        catchUp(at_);
        if (!blend_)
            return;
        beginStep();    // from where the sound stands
        place(percent); // to the position asked for, on the ends as they now are
    }
    // Has no effect if a step is open. It opens a new one when the last was closed in the middle
    // of a drag, for instance by losing the focus.
    beginStep();
    at_ = percent;
    // After an error the remaining moves of the step still shift the slider and its label but no
    // longer try to change the sound.
    if (!failed_) {
        try {
            transmitter_.Run([&] { blend_->Apply(model_, percent); });
        } catch (const std::exception& error) {
            // Set before the box is shown, so a move arriving while it is open does not raise a
            // second one.
            failed_ = true; // one error box per step
            prompts_.Error(error);
        }
    }
    // A failed move may have left the sound anywhere, so it no longer counts as standing on the
    // slider, and no values are kept for the next readHeld.
    standing_ = !failed_;
    left_ = failed_ ? std::vector<int>() : blend_->At(percent);
    if (alone)
        EndStep();
}

bool MorphWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == slider) {
        const auto type = event->type();
        // Auto-repeat sends further presses and releases while a key is down. Skipping them makes
        // one step of the whole stretch from the first press to the real release.
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
            !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            if (type == QEvent::KeyPress) {
                // Only the keys that move the slider: a modifier pressed for Ctrl+Z is none.
                if (movesSlider(*static_cast<QKeyEvent*>(event))) {
                    // With a step already open, as in a drag, the slider is not set anew in the
                    // middle of it.
                    if (!step_)
                        catchUp(at_);
                    beginStep();
                    keyHeld_ = true;
                }
            } else {
                EndStep();
            }
        } else if (type == QEvent::FocusOut) {
            // The release of a held key would now go to another widget, so the step has to end
            // here.
            EndStep();
        }
    }
    // The event is passed on, and the slider handles the key after this filter. The step is
    // therefore open before the value changes.
    return QDialog::eventFilter(watched, event);
}

// Each showing takes the sound now and the held A afresh, while chosen patches and setup files
// stay as they were taken.
void MorphWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The sound now is the one shown now.
    for (int which = 0; which < 2; ++which)
        if (const int kind = sources_.kind(which); kind == KindNow || kind == KindHeldA)
            take(which, kind);
    rebuild();
}

void MorphWindow::hideEvent(QHideEvent* event) {
    // A drag or key press cut short by closing the window still becomes a complete undo step.
    EndStep();
    QDialog::hideEvent(event);
}

void MorphWindow::say(const QString& text) {
    statusLine->setText(text);
    // A screen reader on the slider hears what it morphs, or why it cannot.
    slider->setAccessibleDescription(text);
}
