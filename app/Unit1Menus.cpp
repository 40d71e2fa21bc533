// The main window's menu bar and the commands behind it (the File menu's are in
// Unit1Setups.cpp): undo and redo, sending every group, all notes off, the computer keyboard's
// settings and the help windows.
#include "Unit1.h"

#include "controls/EditHistory.h"
#include "controls/HelpWindows.h"
#include "controls/KeyboardReach.h"
#include "controls/MidiMonitor.h"
#include "controls/MorphWindow.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "core/AllNotesOff.h"
#include "core/GroupCommands.h"
#include "core/HandlerErrors.h"
#include "core/ProgramName.h"
#include "core/StoredSettings.h"
#include "midi/PacedOutput.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cstdlib>
#include <exception>
#include <utility>

namespace {

constexpr const char* PlayModeNames[] = {
    "Single note", "Major",        "Minor",     "Major 7th", "Minor 7th", "Minor 7th b5",
    "Diminished",  "Dominant 7th", "Major 9th", "Minor 9th", "2nd",       "3rd",
    "4th",         "5th",          "6th",       "7th",       "Octave",
};
static_assert(std::size(PlayModeNames) == pm8th + 1);

constexpr int VelocityChoices[] = {40, 64, 80, 100, 127};
constexpr int DefaultVelocity = 100;
constexpr int DefaultOctave = 3;

} // namespace

void TForm1::buildMenuBar() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(LayoutArea);
    // The window keeps the layout's size plus the menu bar's height; nothing follows a resize.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    history_ = std::make_unique<TEditHistory>(model_);

    buildFileMenu();

    QMenu* edit = MainMenu->addMenu(QStringLiteral("&Edit"));
    UndoAction = history_->Stack().createUndoAction(this, QStringLiteral("Undo"));
    RedoAction = history_->Stack().createRedoAction(this, QStringLiteral("Redo"));
    // The actions go through the window, which reports a failed send of the step.
    disconnect(UndoAction, &QAction::triggered, &history_->Stack(), nullptr);
    disconnect(RedoAction, &QAction::triggered, &history_->Stack(), nullptr);
    connect(UndoAction, &QAction::triggered, this, guarded([this] { UndoClick(); }));
    connect(RedoAction, &QAction::triggered, this, guarded([this] { RedoClick(); }));
    UndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addAction(UndoAction);
    edit->addAction(RedoAction);
    buildCompareMenu(edit);

    buildViewMenu();

    QMenu* midi = MainMenu->addMenu(QStringLiteral("&MIDI"));
    SendAllAction = midi->addAction(QStringLiteral("Send all groups"));
    connect(SendAllAction, &QAction::triggered, this, guarded([this] { SendAllGroupsClick(); }));
    buildMutateAllMenu(midi);
    AllNotesOffAction = midi->addAction(QStringLiteral("All notes off"));
    // A popup that is open takes Escape for itself first.
    AllNotesOffAction->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(AllNotesOffAction, &QAction::triggered, this, guarded([this] { AllNotesOffClick(); }));
    midi->addSeparator();
    DinLimitAction = midi->addAction(QStringLiteral("Limit to DIN speed"));
    DinLimitAction->setCheckable(true);
    connect(DinLimitAction, &QAction::toggled, this, [this](bool limited) {
        HandlerErrors::Guard(*prompts_, [&] { DinLimitClick(limited); });
    });
    MonitorAction = midi->addAction(QStringLiteral("Monitor..."));
    connect(MonitorAction, &QAction::triggered, this, guarded([this] { MonitorClick(); }));
    buildMorphMenu(midi);
    midi->addSeparator();
    buildControllerMenu(midi);
    midi->addSeparator();
    // Named once the probe of the MIDI systems has chosen one (see the constructor).
    MidiSystemAction = midi->addAction(QStringLiteral("MIDI system:"));
    MidiSystemAction->setEnabled(false);

    QMenu* keyboard = MainMenu->addMenu(QStringLiteral("&Keyboard"));
    QMenu* modes = keyboard->addMenu(QStringLiteral("Play mode"));
    auto* modeGroup = new QActionGroup(this);
    for (int mode = pmNote; mode <= pm8th; ++mode) {
        QAction* action = modes->addAction(QLatin1String(PlayModeNames[mode]));
        action->setCheckable(true);
        modeGroup->addAction(action);
        connect(action, &QAction::triggered, this,
                guarded([this, mode] { PlayModeClick(static_cast<TPlayMode>(mode)); }));
        PlayModeActions.push_back(action);
    }
    keyboard->addSeparator();
    KeyboardStateAction = keyboard->addAction(QString());
    KeyboardStateAction->setEnabled(false);
    // The F-keys reach the player as notes do; these items only name them.
    OctaveUpAction = keyboard->addAction(QStringLiteral("Octave up (F4)"));
    OctaveDownAction = keyboard->addAction(QStringLiteral("Octave down (F3)"));
    TransposeUpAction = keyboard->addAction(QStringLiteral("Transpose up (F8)"));
    TransposeDownAction = keyboard->addAction(QStringLiteral("Transpose down (F7)"));
    connect(OctaveUpAction, &QAction::triggered, this, guarded([this] { OctaveClick(true); }));
    connect(OctaveDownAction, &QAction::triggered, this, guarded([this] { OctaveClick(false); }));
    connect(TransposeUpAction, &QAction::triggered, this,
            guarded([this] { TransposeClick(true); }));
    connect(TransposeDownAction, &QAction::triggered, this,
            guarded([this] { TransposeClick(false); }));
    keyboard->addSeparator();
    QMenu* velocities = keyboard->addMenu(QStringLiteral("Velocity"));
    auto* velocityGroup = new QActionGroup(this);
    for (int velocity : VelocityChoices) {
        QAction* action = velocities->addAction(QString::number(velocity));
        action->setCheckable(true);
        velocityGroup->addAction(action);
        connect(action, &QAction::triggered, this,
                guarded([this, velocity] { VelocityClick(velocity); }));
        VelocityActions.push_back(action);
    }

    buildLibraryMenu(MainMenu);

    QMenu* help = MainMenu->addMenu(QStringLiteral("&Help"));
    KeyboardMapAction = help->addAction(QStringLiteral("Keyboard map"));
    connect(KeyboardMapAction, &QAction::triggered, this, guarded([this] { KeyboardMapClick(); }));
    AboutAction = help->addAction(QStringLiteral("About"));
    connect(AboutAction, &QAction::triggered, this, guarded([this] { AboutClick(); }));

    FieldKeys = new KeyboardReach({this, MainMenu, AllNotesOffAction, &Groups,
                                   [this] { return currentGroup; }, [this] { return PopupMenu1; }},
                                  edit);
}

// ---------------------------------------------------------------- Edit

void TForm1::UndoClick() {
    endOpenDrag();
    session_.Sender().Run([this] { history_->Undo(); });
}

void TForm1::RedoClick() {
    endOpenDrag();
    session_.Sender().Run([this] { history_->Redo(); });
}

void TForm1::endOpenDrag() {
    // A drag still in progress ends here and becomes a step of its own.
    if (const int field = model_.openEdit(); field != ParameterModel::None)
        AllFields[std::size_t(field)]->EndDrag();
    if (Morpher)
        Morpher->EndStep();
}

// ---------------------------------------------------------------- MIDI

void TForm1::SendAllGroupsClick() {
    // As Send does for each group in turn.
    session_.Sender().Run([this] { session_.Sender().SendAll(); });
}

void TForm1::AllNotesOffClick() {
    // Escape while something is armed for learning disarms it, and only that.
    if (Controller().Armed()) {
        Controller().Disarm();
        showArmed();
        return;
    }
    engine.ReleaseAllHeld();
    const Channels& parts = session_.PartChannels();
    const int channels[] = {parts.of(Channels::Part::Ea1Part1), parts.of(Channels::Part::Ea1Part2),
                            parts.of(Channels::Part::Er1)};
    // Every message is tried, as a note left sounding is worse than a repeated error; the
    // first failure is reported once (no send of fields: the commands' rule is not its own).
    std::exception_ptr failure;
    for (const auto& message : AllNotesOff::Messages(channels)) {
        try {
            engine.SendShort(message.status, message.data1, message.data2);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TForm1::DinLimitClick(bool limited) {
    MidiPacer->SetLimited(limited);
    if (settingsStore && !destroyed_ &&
        settingsStore->ReadBool(StoredSettings::KeyDinLimit, !limited) != limited)
        settingsStore->WriteBool(StoredSettings::KeyDinLimit, limited);
}

void TForm1::MonitorClick() {
    if (!Monitor) {
        Monitor = new MidiMonitor(*prompts_, this);
        Monitor->OnShownChanged = [this](bool shown) { tapMonitor(shown); };
    }
    if (!Monitor->isVisible())
        HelpWindows::PlaceBeside(Monitor, this); // not over the fields it reports on
    Monitor->show();
    Monitor->raise();
    Monitor->activateWindow();
}

void TForm1::tapMonitor(bool shown) {
    using MonitorDecoder::Direction;
    if (!shown) {
        MidiPacer->SetTap(nullptr);
        inputTap_ = nullptr;
        controllerTap_ = nullptr;
        return;
    }
    MidiPacer->SetTap([this](const std::uint8_t* bytes, std::size_t count) {
        Monitor->Record(Direction::Out, MidiOutput1->ProductName(), bytes, count);
    });
    inputTap_ = [this](const std::uint8_t* bytes, std::size_t count) {
        Monitor->Record(Direction::In, MidiInput1->ProductName(), bytes, count);
    };
    controllerTap_ = [this](const std::uint8_t* bytes, std::size_t count) {
        Monitor->Record(Direction::Controller, ControllerInput1->ProductName(), bytes, count);
    };
}

// ---------------------------------------------------------------- Keyboard

void TForm1::PlayModeClick(TPlayMode mode) {
    engine.Playmode = mode;
    showKeyboardState();
}

void TForm1::OctaveClick(bool up) {
    if (up)
        engine.OctaveUp();
    else
        engine.OctaveDown();
    showKeyboardState();
}

void TForm1::TransposeClick(bool up) {
    engine.StepTranspose(up ? TransposeDirection::Up : TransposeDirection::Down);
    showKeyboardState();
}

void TForm1::VelocityClick(int velocity) {
    engine.Velocity = velocity;
    showKeyboardState();
}

void TForm1::restoreKeyboardSettings() {
    using S = StoredSettings;
    if (!settingsStore)
        return;
    const int mode = settingsStore->ReadInt(S::KeyPlayMode, pmNote);
    engine.Playmode = mode >= pmNote && mode <= pm8th ? static_cast<TPlayMode>(mode) : pmNote;
    const int octave = settingsStore->ReadInt(S::KeyOctave, DefaultOctave);
    engine.Octave = octave >= 0 && octave <= TMIDIappUtil::MaxOctave ? octave : DefaultOctave;
    const int transpose = settingsStore->ReadInt(S::KeyTranspose, 0);
    engine.SetTranspose(std::abs(transpose) <= TMIDIappUtil::MaxTranspose ? transpose : 0);
    const int velocity = settingsStore->ReadInt(S::KeyVelocity, DefaultVelocity);
    engine.Velocity = velocity >= 1 && velocity <= 127 ? velocity : DefaultVelocity;
    showKeyboardState();
    // Off by default: then every message goes out at once, as without the limit.
    DinLimitAction->setChecked(settingsStore->ReadBool(S::KeyDinLimit, false));
    restoreMutateAmount();
}

void TForm1::showKeyboardState() {
    if (!KeyboardStateAction)
        return;
    const int lowest = engine.Octave * 12 + engine.Transpose();
    KeyboardStateAction->setText(QStringLiteral("Octave %1, transpose %2: Z plays %3")
                                     .arg(engine.Octave)
                                     .arg(engine.Transpose() > 0
                                              ? QStringLiteral("+%1").arg(engine.Transpose())
                                              : QString::number(engine.Transpose()))
                                     .arg(TMIDIappUtil::NoteName(lowest).trimmed()));
    const int mode = static_cast<int>(engine.Playmode);
    if (mode >= 0 && mode < static_cast<int>(PlayModeActions.size()))
        PlayModeActions[mode]->setChecked(true);
    for (std::size_t i = 0; i < VelocityActions.size(); ++i)
        VelocityActions[i]->setChecked(VelocityChoices[i] == engine.Velocity);

    // Kept for the next start; written only when a value changes, not on every note.
    using S = StoredSettings;
    if (!settingsStore || destroyed_)
        return;
    const std::pair<const char*, int> values[] = {{S::KeyPlayMode, mode},
                                                  {S::KeyOctave, engine.Octave},
                                                  {S::KeyTranspose, engine.Transpose()},
                                                  {S::KeyVelocity, engine.Velocity}};
    for (const auto& [key, value] : values)
        if (settingsStore->ReadInt(key, value - 1) != value)
            settingsStore->WriteInt(key, value);
}

// ---------------------------------------------------------------- Help

void TForm1::KeyboardMapClick() {
    if (!KeyboardMapWindow)
        KeyboardMapWindow = HelpWindows::MakeKeyboardMap(this);
    HelpWindows::PlaceBeside(KeyboardMapWindow, this);
    KeyboardMapWindow->show();
    KeyboardMapWindow->raise();
    KeyboardMapWindow->activateWindow();
}

void TForm1::AboutClick() {
    auto* box = new QMessageBox(QMessageBox::Information,
                                QStringLiteral("About %1").arg(QLatin1String(ProgramName)),
                                HelpWindows::AboutText(), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("AboutBox"));
    box->setTextFormat(Qt::RichText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
