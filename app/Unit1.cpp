// What the main window does: start-up and shutdown, the device and channel boxes, sending and
// receiving parameter changes, the group commands, the patch library and the keys.
#include "Unit1.h"

#include "controls/DeviceBoxes.h"
#include "controls/EditHistory.h"
#include "controls/EditorPanel.h"
#include "controls/KeyRouter.h"
#include "controls/MorphWindow.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "controls/TShape.h"
#include "core/DragStep.h"
#include "core/Errors.h"
#include "core/GroupCommands.h"
#include "core/HandlerErrors.h"
#include "core/IniFile.h"
#include "core/LibraryStore.h"
#include "core/LibraryWatcher.h"
#include "core/ParameterMap.h"
#include "core/PatchString.h"
#include "core/Prompts.h"
#include "core/StoredSettings.h"
#include "core/TiableCommands.h"
#include "midi/PacedOutput.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

constexpr const char* SettingsNotSaved =
    "The settings could not be saved to %1; the next start uses the ones saved before";

// Selects an entry without raising the box's change handler; an index without an entry
// leaves the box without a selection.
void selectSilently(QComboBox* box, int index) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

// ---------------------------------------------------------------- start-up and shutdown

void TForm1::FormCreate() {
    using S = StoredSettings;
    settingsStore = std::make_unique<StoredSettings>();
    libraryFile = std::make_unique<IniFile>(LibraryPath());

    using Part = Channels::Part;
    Channels& channels = session_.PartChannels();
    channels.set(Part::Ea1Part1, settingsStore->ReadInt(S::KeyEa1Ch, S::DefaultEa1Ch));
    channels.set(Part::Ea1Part2, settingsStore->ReadInt(S::KeyEa1Ch2, S::DefaultEa1Ch2));
    channels.set(Part::Er1, settingsStore->ReadInt(S::KeyEr1Ch, S::DefaultEr1Ch));

    startLibraryWatch();
    currentGroup = Groups.front();
    showhint1->setChecked(settingsStore->ReadBool(S::KeyHint, true));
    showHints_ = showhint1->isChecked();
    setups_.UseStore(settingsStore.get());
}

void TForm1::OpenDevices() {
    if (devicesStarted_ || destroyed_)
        return;
    devicesStarted_ = true; // a box below runs events, among them the timers that call this
    if (plugin_) {
        openRoutedByHost();
        return;
    }
    openMidi();
    // A refused device selection shows the error box; the rest of start-up still runs.
    auto step = [this](const auto& action) { HandlerErrors::Guard(*prompts_, action); };

    step([&] {
        QStringList names;
        engine.ListOutputDevices(names);
        outbox->addItems(names);
    });
    step([&] {
        QStringList names;
        engine.ListInputDevices(names);
        inbox->addItems(names);
    });
    selectSilently(outbox, -1);
    selectSilently(inbox, -1);

    if (!midiWarning_.isEmpty())
        prompts_->Error(midiWarning_);
    deviceState_ = std::make_unique<::Devices>(*midi_, *MidiOutput1, *MidiInput1);
    deviceState_->AddController([this] { return makeControllerInput(); });
    devices_ = std::make_unique<DeviceBoxes>(*deviceState_, outbox, inbox, controllerbox);
    deviceState_->Restore(*settingsStore, step);
    restoreControllerTies();
    deviceState_->Start(this);
    MidiInput1->Start();
    if (monitorShownEarly_)
        tapMonitor(true);
    devicesOpen_ = true;
    for (const auto& then : std::exchange(afterDevicesOpen_, {}))
        then();
}

void TForm1::WhenDevicesOpen(std::function<void()> then) {
    if (devicesOpen_)
        then();
    else
        afterDevicesOpen_.push_back(std::move(then));
}

void TForm1::FormDestroy() {
    using S = StoredSettings;
    if (destroyed_)
        return;
    destroyed_ = true;
    setups_.UseStore(nullptr);
    if (Morpher)
        Morpher->EndStep(); // a morph's open step ends while the model is there
    if (libraryRead_.valid())
        libraryRead_.wait(); // its notice is posted before the window goes
    keys_->Stop();
    // Notes still held would sound on after the ports close.
    engine.ReleaseAllHeld();
    devices_.reset();
    const std::unique_ptr<::Devices> devices = std::move(deviceState_);
    if (MidiInput1) {
        MidiInput1->Stop();
        MidiInput1->Close();
    }
    if (ControllerInput1) {
        ControllerInput1->Stop();
        ControllerInput1->Close();
    }
    // A turn of a knob still open ends as an edit; nothing more is sent while closing.
    controller_.Close();
    if (MidiPacer)
        MidiPacer->Flush(); // what waits for the limit, the notes off among it, goes first
    if (MidiOutput1)
        MidiOutput1->Close();

    if (plugin_)
        plugin_->Flush(); // the last command's values, while the link is there
    // Only what this run changed is written (StoredSettings writes nothing for a value as it
    // was read), so another copy's changes to the others stay. A plugin's editor keeps the
    // program's channels and devices as they are: its own are the host's.
    if (!plugin_)
        storeChannelsAndDevices(devices.get());
    settingsStore->WriteBool(S::KeyHint, showhint1->isChecked());
    if (settingsStore->Save() != QSettings::NoError) {
        const QString where = QDir::toNativeSeparators(settingsStore->Location());
        prompts_->Error(QString::fromLatin1(SettingsNotSaved).arg(where));
    }
    settingsStore.reset();
    libraryFile.reset();
}

void TForm1::storeChannelsAndDevices(const ::Devices* devices) {
    using S = StoredSettings;
    const Channels& channels = session_.PartChannels();
    settingsStore->WriteInt(S::KeyEa1Ch, channels.chosen(Channels::Part::Ea1Part1));
    settingsStore->WriteInt(S::KeyEa1Ch2, channels.chosen(Channels::Part::Ea1Part2));
    settingsStore->WriteInt(S::KeyEr1Ch, channels.chosen(Channels::Part::Er1));
    // A port on a machine without devices of its kind holds no real device number; writing
    // it would make every later start report "Invalid device ID", so the stored choice stays.
    // An input no device was chosen for holds none either: its number would open a device
    // the user never chose (the controller, it may be) at the next start. A stored number it
    // could not open is put aside as none, so that the next start neither opens nor refuses it.
    if (MidiInput1 && MidiInput1->NumDevs() > 0) {
        if (devices && !devices->InputChoice().isEmpty())
            settingsStore->WriteInt(S::KeyIn, MidiInput1->DeviceID());
        else if (!settingsStore->ReadString(S::KeyIn).isEmpty())
            settingsStore->WriteInt(S::KeyIn, S::DeviceNotSet);
    }
    if (MidiOutput1 && (MidiOutput1->NumDevs() > 0 || MidiOutput1->DeviceID() == -1))
        settingsStore->WriteInt(S::KeyOut, MidiOutput1->DeviceID());
    if (devices)
        devices->StoreNames(*settingsStore);
    if (!midiToKeep_.isEmpty())
        settingsStore->WriteString(S::KeyMidiSystem, midiToKeep_);
}

QString TForm1::LibraryPath() const {
    QString folder = libraryFolder_;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QDir::toNativeSeparators(folder + QLatin1String(LibraryFileName));
}

void TForm1::FormKeyDown(std::uint16_t& key, TShiftState shift) {
    engine.HandleKeyDown(key, shift);
    showKeyboardState(); // the F-keys change the octave and the transpose
}

void TForm1::FormKeyUp(std::uint16_t& key, TShiftState shift) {
    engine.HandleKeyUp(key, shift);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Drawn for the first time: the devices open at the next turn of the event loop.
    if (watched == this && event->type() == QEvent::Paint && !devicesStarted_)
        QTimer::singleShot(0, this, [this] { OpenDevices(); });
    // The name box takes the library's names before it is first worked, by mouse or keys.
    if (event->type() == QEvent::FocusIn && ea1synth12 &&
        (watched == ea1synth12 || watched == ea1synth12->lineEdit()))
        takeLibrary();
    // Hints show only while "Show hint" is ticked.
    return event->type() == QEvent::ToolTip && !showHints_;
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A key released while another window is active never reaches us: stop its notes now.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !destroyed_)
        engine.ReleaseAllHeld();
}

// ---------------------------------------------------------------- device and channel boxes

void TForm1::outboxChange() {
    devices_->OutputPicked();
}

void TForm1::inboxChange() {
    devices_->InputPicked();
}

void TForm1::channelChange(QComboBox* sender) {
    session_.PlayPart(panel_->PartOf(sender));
}

void TForm1::erchannelEnter(QComboBox* sender) {
    session_.PlayPart(panel_->PartOf(sender));
}

void TForm1::showhint1Click() {
    showHints_ = showhint1->isChecked();
}

void TForm1::Button1Click() {
    QStringList names;
    TParamGroup* group = Group(QStringLiteral("ea1part1"));
    const auto labels = group->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < labels.size(); ++i)
        names.append(QLatin1String("TLabel"));
    for (std::size_t i = 0; i < group->Fields.size(); ++i)
        names.append(QLatin1String("TDragTweak"));
    prompts_->AskUser(names.join(QLatin1Char('\n')), 0);
}

// ---------------------------------------------------------------- parameter map, transmission

TDragTweak* TForm1::Lookup(int msb, int lsb) const {
    const int field = model_.tweakByNrpn(msb, lsb);
    return field == ParameterModel::None ? nullptr : AllFields[std::size_t(field)];
}

void TForm1::SendParameter(TDragTweak* field) {
    SendParameter(field->BoundField());
}

void TForm1::SendParameter(int field) {
    session_.Sender().Send(field);
}

void TForm1::DragTweak35MouseUp(TDragTweak* sender, TMouseButton, TShiftState, int, int) {
    SendParameter(sender);
}

void TForm1::DragTweak18MouseMove(TDragTweak* sender, TShiftState shift, int, int) {
    try {
        session_.Sender().Moved(sender->BoundField(), DragStep::Qualifies(shift));
    } catch (const std::exception&) {
        // One error box per drag: the drag ends with its first failed send.
        sender->EndDrag();
        throw;
    }
}

// ---------------------------------------------------------------- reception

void TForm1::MidiInput1MidiInput(TMidiInput* sender) {
    inLED->SetBrushColor(inLED->BrushColor() == EditorPanel::LedLit ? EditorPanel::LedDark
                                                                    : EditorPanel::LedLit);
    MidiPorts::Input input(*sender);
    reception_.Take(input);
}

void TForm1::MidiInput1Overflow(TMidiInput* sender) {
    // Told before the box opens: the box's own event loop keeps receiving, and what is lost
    // meanwhile belongs to this burst.
    if (const auto lost = reception_.Lost(sender->DroppedCount()))
        prompts_->Error(QStringLiteral("%1 MIDI messages from the instruments were lost: they "
                                       "came faster than the program could take them. The "
                                       "fields may not show every value sent")
                            .arg(*lost));
}

void TForm1::Timer1Timer() {
    inLED->SetBrushColor(EditorPanel::LedDark);
}

// ---------------------------------------------------------------- group focus and commands

int TForm1::groupIndexOf(const TParamGroup* group) const {
    const auto at = std::find(Groups.begin(), Groups.end(), group);
    return static_cast<int>(at - Groups.begin());
}

TParamGroup* TForm1::groupOf(QWidget* widget) const {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* group = qobject_cast<TParamGroup*>(w))
            return group;
    return nullptr;
}

void TForm1::onFocusChanged(QWidget*, QWidget* now) {
    // Activation changes report no focus widget; they neither leave nor enter a group.
    if (!now || now->window() != this)
        return;
    QWidget* previous = lastFocus_;
    lastFocus_ = now;
    if (auto* field = qobject_cast<TDragTweak*>(now)) {
        lastField_ = field;
        // With Learn on the armed field follows the focus; the window coming back to the
        // field it had does not arm it again once it is tied.
        if (field != previous) {
            armFocused();
            showArmed();
        }
    }
    if (now == channel || now == channel2 || now == erchannel)
        erchannelEnter(static_cast<QComboBox*>(now));
    TParamGroup* group = groupOf(now);
    if (!group || group == groupOf(previous))
        return;
    switch (group->Def().channelBox) {
    case ParameterMap::ChannelBox::Ea1Part1:
        ea1part1Enter(group);
        break;
    case ParameterMap::ChannelBox::Ea1Part2:
        ea1part2Enter(group);
        break;
    case ParameterMap::ChannelBox::Er1:
        er1synth1Enter(group);
        break;
    }
}

void TForm1::ea1part1Enter(TParamGroup* sender) {
    session_.PlayPart(Channels::Part::Ea1Part1);
    currentGroup = sender;
}

void TForm1::ea1part2Enter(TParamGroup* sender) {
    session_.PlayPart(Channels::Part::Ea1Part2);
    currentGroup = sender;
}

void TForm1::er1synth1Enter(TParamGroup* sender) {
    session_.PlayPart(Channels::Part::Er1);
    currentGroup = sender;
}

void TForm1::ea1part1MouseDown(TParamGroup* sender, TMouseButton, TShiftState, int, int) {
    currentGroup = sender;
    session_.PlayPart(sender->Def().channelBox);
}

void TForm1::PopupMenu1Popup() {
    const QString caption = currentGroup->title();
    using ControllerTies::TargetKind;
    Random1->setText(TiableCommands::Text(TargetKind::GroupRandom, caption));
    Sendback1->setText(TiableCommands::Text(TargetKind::GroupSend, caption));
    Reset1->setText(TiableCommands::Text(TargetKind::GroupReset, caption));
    showSoundDesignItems();
}

// With Learn on, the group commands' menu items arm the command for a tie instead.
void TForm1::Random1Click() {
    RunOrArm({ControllerTies::TargetKind::GroupRandom, groupIndexOf(currentGroup)});
}

void TForm1::Sendback1Click() {
    RunOrArm({ControllerTies::TargetKind::GroupSend, groupIndexOf(currentGroup)});
}

void TForm1::Reset1Click() {
    RunOrArm({ControllerTies::TargetKind::GroupReset, groupIndexOf(currentGroup)});
}

// ---------------------------------------------------------------- patch library

void TForm1::LoadPatchNames() {
    takeLibrary();
    libraryWatcher_->checkNow(true);
}

bool TForm1::StorePatch(QComboBox* nameBox, TParamGroup* group) {
    takeLibrary(); // the box shows the library's names before its text is read
    return library_.Store(nameBox->currentText(), groupIndexOf(group));
}

bool TForm1::RecallPatch(const QString& name, TParamGroup* group) {
    return library_.Recall(name, groupIndexOf(group));
}

void TForm1::StoreClick(TParamGroup* group) {
    library_.StoreNamed(ea1synth12->currentText(), groupIndexOf(group));
}

void TForm1::RecallClick(TParamGroup* group) {
    takeLibrary();
    const int selected = panel_->NameTyped() ? -1 : ea1synth12->currentIndex();
    const bool picked = !ea1synth12->currentText().isEmpty() && selected >= 0;
    library_.RecallPicked(picked ? ea1synth12->itemText(selected) : QString(), groupIndexOf(group));
}
