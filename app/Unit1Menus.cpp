// The main window's menu bar and the commands behind it (the File menu's are in
// Unit1Setups.cpp): undo and redo, sending every group, all notes off, the computer keyboard's
// settings and the help windows.
#include "Unit1.h"

#include "controls/EditHistory.h"
#include "controls/HelpWindows.h"
#include "controls/KeyboardMenu.h"
#include "controls/KeyboardReach.h"
#include "controls/MidiMonitor.h"
#include "controls/MorphWindow.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "core/GroupCommands.h"
#include "core/HandlerErrors.h"
#include "core/ProgramName.h"
#include "core/StoredSettings.h"
#include "midi/PacedOutput.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cstdlib>
#include <utility>

namespace {

// Both defaults stand in when the settings hold no value for the key and when the stored value is
// out of range.
constexpr int DefaultVelocity = 100;
constexpr int DefaultOctave = 3;

} // namespace

// Runs before anything uses the stored actions. The order inside matters: the undo and redo
// actions come from the history's stack, so history_ is made first, and FieldKeys comes last
// because it takes the finished menu bar, AllNotesOffAction and the Edit menu.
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
    // Actions made by the stack follow it by themselves: they are enabled only while there is a
    // step to undo or redo, and their text names that step.
    UndoAction = history_->Stack().createUndoAction(this, QStringLiteral("Undo"));
    RedoAction = history_->Stack().createRedoAction(this, QStringLiteral("Redo"));
    // The actions go through the window, which reports a failed send of the step.
    disconnect(UndoAction, &QAction::triggered, &history_->Stack(), nullptr);
    // Only the triggered connections to the stack are cut, so the enabled state and the text still
    // follow it. With them left in place, one click would undo or redo two steps, once through the
    // stack and once through the window.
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
    // toggled also fires when code changes the check mark, so setChecked in
    // restoreKeyboardSettings applies a stored limit through this same path. The handler needs the
    // new state, hence the direct Guard call instead of guarded, which wraps handlers without
    // arguments.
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
    // This entry only displays text; it has no handler and can't be chosen.
    MidiSystemAction->setEnabled(false);

    const KeyboardMenu::Items keys = KeyboardMenu::Build(
        MainMenu, this,
        {[this](TPlayMode mode) { HandlerErrors::Guard(*prompts_, [&] { PlayModeClick(mode); }); },
         [this](bool up) { HandlerErrors::Guard(*prompts_, [&] { OctaveClick(up); }); },
         [this](bool up) { HandlerErrors::Guard(*prompts_, [&] { TransposeClick(up); }); },
         [this](int velocity) {
             HandlerErrors::Guard(*prompts_, [&] { VelocityClick(velocity); });
         }});
    // The actions are kept because showKeyboardState passes them back to KeyboardMenu::Show
    // whenever the engine's settings change.
    PlayModeActions = keys.PlayModes;
    KeyboardStateAction = keys.State;
    OctaveUpAction = keys.OctaveUp;
    OctaveDownAction = keys.OctaveDown;
    TransposeUpAction = keys.TransposeUp;
    TransposeDownAction = keys.TransposeDown;
    VelocityActions = keys.Velocities;

    buildLibraryMenu(MainMenu);

    QMenu* help = MainMenu->addMenu(QStringLiteral("&Help"));
    KeyboardMapAction = help->addAction(QStringLiteral("Keyboard map"));
    connect(KeyboardMapAction, &QAction::triggered, this, guarded([this] { KeyboardMapClick(); }));
    AboutAction = help->addAction(QStringLiteral("About"));
    connect(AboutAction, &QAction::triggered, this, guarded([this] { AboutClick(); }));

    // The current group and the popup menu are passed as functions, so each call sees the value of
    // that moment and not the one from start-up.
    FieldKeys = new KeyboardReach({this, MainMenu, AllNotesOffAction, &Groups,
                                   [this] { return currentGroup; }, [this] { return PopupMenu1; }},
                                  edit);
}

// ---------------------------------------------------------------- Edit

void TForm1::UndoClick() {
    // Ending the drag first means that an undo in the middle of a drag takes back that drag, not
    // the step before it.
    endOpenDrag();
    session_.Sender().Run([this] { history_->Undo(); });
}

// A drag that ends here as a new step makes the stack drop the undone steps, as any new step does,
// and then there is nothing left to redo.
void TForm1::RedoClick() {
    endOpenDrag();
    session_.Sender().Run([this] { history_->Redo(); });
}

// Called before undo, redo, Hold as A and the A/B switch, and handed to the setup commands as a
// hook, so that none of them works in the middle of an unfinished edit. Morpher stays null until
// the morph window is first opened.
void TForm1::endOpenDrag() {
    // A drag still in progress ends here and becomes a step of its own.
    if (const int field = model_.openEdit(); field != ParameterModel::None)
        AllFields[std::size_t(field)]->EndDrag();
    if (Morpher)
        Morpher->EndStep();
}

// ---------------------------------------------------------------- MIDI

void TForm1::SendAllGroupsClick() {
    // Opening a setup also comes through here, by way of setupHooks, so both cases must keep
    // working for it.
    if (plugin_) { // the plugin sends what the host holds
        plugin_->SendAll();
        return;
    }
    // As Send does for each group in turn.
    session_.Sender().Run([this] { session_.Sender().SendAll(); });
}

void TForm1::AllNotesOffClick() {
    // Escape while something is armed for learning disarms it, and only that.
    if (Controller().Armed()) {
        // With something armed, the first Escape disarms it and leaves sounding notes alone; a
        // second one gets past this test and silences them.
        Controller().Disarm();
        showArmed();
        return;
    }
    // The engine lets go of its held keys first; after that the notes are ended on the channels
    // the session's parts use at this moment.
    engine.ReleaseAllHeld();
    notes_.AllNotesOff(session_.PartChannels());
}

void TForm1::DinLimitClick(bool limited) {
    // The early return also keeps the choice out of the settings: as a plugin, the switch belongs
    // to the binding.
    if (plugin_) { // the plugin's switch, and the plugin's pace
        plugin_->SetSwitch(PluginBinding::DinSpeed, limited);
        return;
    }
    if (MidiPacer) // else set as the port opens
        MidiPacer->SetLimited(limited);
    // The opposite of the new value serves as the default, so a missing key counts as a difference
    // and is written. With limited true and no key, the read gives false and true is stored; if
    // true is already stored, nothing is written.
    if (settingsStore && !destroyed_ &&
        settingsStore->ReadBool(StoredSettings::KeyDinLimit, !limited) != limited)
        settingsStore->WriteBool(StoredSettings::KeyDinLimit, limited);
}

void TForm1::MonitorClick() {
    if (!Monitor) {
        Monitor = new MidiMonitor(*prompts_, this);
        // Set before the first show, so that showing the window already starts the recording.
        Monitor->OnShownChanged = [this](bool shown) { tapMonitor(shown); };
    }
    // Placed only while hidden, so that choosing the command again leaves a visible monitor where
    // the user has moved it.
    if (!Monitor->isVisible())
        HelpWindows::PlaceBeside(Monitor, this); // not over the fields it reports on
    Monitor->show();
    Monitor->raise();
    Monitor->activateWindow();
}

// Follows the monitor's visibility: the output is tapped through the pacer, the two inputs through
// inputTap_ and controllerTap_. Before the pacer exists, only the wish is remembered.
void TForm1::tapMonitor(bool shown) {
    using MonitorDecoder::Direction;
    if (!MidiPacer) {
        monitorShownEarly_ = shown; // tapped as the devices open
        return;
    }
    // All three taps are removed together, so nothing is recorded while the window is hidden.
    if (!shown) {
        MidiPacer->SetTap(nullptr);
        inputTap_ = nullptr;
        controllerTap_ = nullptr;
        return;
    }
    // The taps use Monitor without a test, so it must exist before they are set. The product name
    // is read for each message, so it follows a change of device.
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
    // As in the other keyboard commands, the engine holds the value; showKeyboardState then reads
    // it back for the menu and the settings.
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
    // The range is tested before the cast, so a number outside pmNote to pm8th never becomes a
    // TPlayMode; it falls back to pmNote.
    engine.Playmode = mode >= pmNote && mode <= pm8th ? static_cast<TPlayMode>(mode) : pmNote;
    const int octave = settingsStore->ReadInt(S::KeyOctave, DefaultOctave);
    engine.Octave = octave >= 0 && octave <= TMIDIappUtil::MaxOctave ? octave : DefaultOctave;
    const int transpose = settingsStore->ReadInt(S::KeyTranspose, 0);
    // A value beyond the limit in either direction becomes 0 and is not cut to the limit:
    // MaxTranspose + 1 gives no transposition at all.
    engine.SetTranspose(std::abs(transpose) <= TMIDIappUtil::MaxTranspose ? transpose : 0);
    const int velocity = settingsStore->ReadInt(S::KeyVelocity, DefaultVelocity);
    // Velocity 0 is refused because MIDI reads a note-on with velocity 0 as a note-off. So 1 and
    // 127 are kept, while 0 and 128 both give 100.
    engine.Velocity = velocity >= 1 && velocity <= 127 ? velocity : DefaultVelocity;
    // This also writes corrected values back: a stored velocity of 200 sets the engine to 100,
    // differs from it, and is replaced by 100.
    showKeyboardState();
    // Off by default: then every message goes out at once, as without the limit.
    DinLimitAction->setChecked(settingsStore->ReadBool(S::KeyDinLimit, false));
    restoreMutateAmount();
}

void TForm1::showKeyboardState() {
    // Without the menu nothing is shown and nothing is stored either.
    if (!KeyboardStateAction)
        return;
    KeyboardMenu::Show(KeyboardStateAction, PlayModeActions, VelocityActions, engine);
    const int mode = static_cast<int>(engine.Playmode);
    // Kept for the next start; written only when a value changes, not on every note.
    using S = StoredSettings;
    if (!settingsStore || destroyed_)
        return;
    const std::pair<const char*, int> values[] = {{S::KeyPlayMode, mode},
                                                  {S::KeyOctave, engine.Octave},
                                                  {S::KeyTranspose, engine.Transpose()},
                                                  {S::KeyVelocity, engine.Velocity}};
    // value - 1 as the default makes a missing key differ: for octave 3 the read gives 2, so 3 is
    // written. Once stored, the same value isn't written again.
    for (const auto& [key, value] : values)
        if (settingsStore->ReadInt(key, value - 1) != value)
            settingsStore->WriteInt(key, value);
}

// ---------------------------------------------------------------- Help

void TForm1::KeyboardMapClick() {
    if (!KeyboardMapWindow)
        KeyboardMapWindow = HelpWindows::MakeKeyboardMap(this);
    // Unlike the monitor, the map goes back beside the main window on every click, even when it is
    // already visible.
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
    // open() returns at once while the box is still on screen, so the box lives on the heap and
    // deletes itself when closed; each click makes a new one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
