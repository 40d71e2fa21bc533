// The hardware controller: its input port, learning a tie, what a tied control does, and the
// ties window. What a message does (the ties, the turn of a knob, the commands) is
// ControllerSession's; the rules below it (scaling, relative steps, pick-up) ControllerPlay's.
#include "Unit1.h"

#include "controls/ControllerInputWindow.h"
#include "controls/ControllerTiesWindow.h"
#include "controls/DeviceBoxes.h"
#include "controls/ReaderNotice.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "core/GroupCommands.h"
#include "core/HandlerErrors.h"
#include "core/SharedRandom.h"
#include "core/StoredSettings.h"
#include "core/TiableCommands.h"
#include "midi/TMidiInput.h"
#include "session/MonitorTap.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QTimer>

using ControllerTies::Target;
using ControllerTies::TargetKind;

namespace {

constexpr const char* LearnText = "Learn";

} // namespace

void TForm1::buildControllerMenu(QMenu* midi) {
    ControllerAction = midi->addAction(QStringLiteral("Controller..."));
    connect(ControllerAction, &QAction::triggered, this, guarded([this] { ControllerClick(); }));
    LearnAction = midi->addAction(QLatin1String(LearnText));
    LearnAction->setCheckable(true);
    // Ctrl with a key plays no note.
    LearnAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    connect(LearnAction, &QAction::toggled, this,
            [this](bool on) { HandlerErrors::Guard(*prompts_, [&] { LearnClick(on); }); });
    ControllerTiesAction = midi->addAction(QStringLiteral("Controller ties..."));
    connect(ControllerTiesAction, &QAction::triggered, this,
            guarded([this] { ControllerTiesClick(); }));

    ControllerWindow = new ControllerInputWindow(this);
    controllerbox = ControllerWindow->InputBox;
    connect(controllerbox, &QComboBox::activated, this,
            guarded([this] { devices_->ControllerPicked(); }));

    TiesWindow = new ControllerTiesWindow(
        Controller().Ties(), [this](const Target& t) { return TargetText(t); },
        [this] { controllerTiesChanged(); }, this);

    controllerGesture_ = new QTimer(this);
    controllerGesture_->setSingleShot(true);
    controllerGesture_->setTimerType(Qt::PreciseTimer);
    connect(controllerGesture_, &QTimer::timeout, this,
            guarded([this] { controller_.Wake(controllerClock_.elapsed()); }));
    controllerClock_.start();
    for (const auto kind : {TargetKind::GroupRandom, TargetKind::GroupSend, TargetKind::GroupReset})
        controller_.SetRunner(kind, [this, kind](int index) {
            if (index >= 0 && index < static_cast<int>(Groups.size()))
                runGroupCommand(kind, Groups[std::size_t(index)]);
        });
    learnNotice_ = new ReaderNotice(this);
}

// Sets ControllerInput1 to a new port owned by the window. Call it once: a second call would
// replace the pointer while the earlier port lives on as a child.
TMidiInput* TForm1::makeControllerInput() {
    ControllerInput1 = new TMidiInput(midi_->makeControllerInput(), this);
    ControllerInput1->Capacity = 4096;
    ControllerInput1->OnMidiInput = [this](TMidiInput* sender) {
        HandlerErrors::Guard(*prompts_, [&] { ControllerInputMidiInput(sender); });
    };
    return ControllerInput1;
}

void TForm1::ControllerClick() {
    ControllerWindow->show();
    ControllerWindow->raise();
    ControllerWindow->activateWindow();
}

void TForm1::ControllerTiesClick() {
    // controllerTiesChanged skips a hidden window, so the list can be out of date until it is
    // filled here.
    TiesWindow->Refill();
    TiesWindow->show();
    TiesWindow->raise();
    TiesWindow->activateWindow();
}

void TForm1::LearnClick(bool on) {
    if (on)
        armFocused();
    else
        Controller().Disarm();
    // Switch A/B can be armed before a sound is held.
    SwitchABAction->setEnabled(on || Compare().Held());
    showArmed();
    // The field armed where the focus stays: the reader would hear its new description only
    // at the next move (Qt 6.4 hands the changed description to the bus in a form Orca 43
    // cannot read), so a notice says it.
    auto* focused = qobject_cast<TDragTweak*>(QApplication::focusWidget());
    if (on && focused && focused->Armed())
        learnNotice_->Say(QLatin1String(TDragTweak::ArmedDescription));
}

bool TForm1::ArmInsteadOfRunning(const Target& target) {
    if (!LearnAction || !LearnAction->isChecked())
        return false;
    Controller().Arm(target);
    showArmed();
    return true;
}

void TForm1::RunOrArm(const Target& target) {
    if (!ArmInsteadOfRunning(target))
        controller_.Run(target);
}

void TForm1::armFocused() {
    if (!LearnAction || !LearnAction->isChecked())
        return;
    // A command armed from its menu item stays armed until it is tied or disarmed.
    using TiableCommands::Learned;
    if (const auto armed = Controller().Armed();
        armed && TiableCommands::Of(armed->kind).learned == Learned::ByMenuItem)
        return;
    auto* focused = qobject_cast<TDragTweak*>(QApplication::focusWidget());
    if (TDragTweak* field = focused ? focused : lastField_)
        Controller().Arm({TargetKind::Field, field->BoundField()});
}

void TForm1::showArmed() {
    const auto armed = Controller().Armed();
    for (TDragTweak* field : AllFields)
        field->SetArmed(armed && armed->kind == TargetKind::Field &&
                        armed->index == field->BoundField());
    // A command armed shows in the menu item, where a screen reader reads it too.
    QString text = QLatin1String(LearnText);
    if (armed)
        text += QStringLiteral(" (armed: %1)").arg(TargetText(*armed));
    LearnAction->setText(text);
}

QString TForm1::TargetText(const Target& target) const {
    return TiableCommands::Text(
        target,
        [this](int index) {
            return index >= 0 && index < static_cast<int>(AllFields.size())
                       ? AllFields[std::size_t(index)]->accessibleName()
                       : QString();
        },
        [this](int index) {
            return index >= 0 && index < static_cast<int>(Groups.size())
                       ? Groups[std::size_t(index)]->title()
                       : QString();
        });
}

ControllerSession::Outlet TForm1::controllerOutlet() {
    ControllerSession::Outlet outlet;
    outlet.wakeIn = [this](int ms) { controllerGesture_->start(ms); };
    return outlet;
}

void TForm1::ControllerInputMidiInput(TMidiInput* sender) {
    // As for the instruments' input: one pass takes what waits now, and gives the window back.
    for (int waiting = sender->MessageCount(); waiting > 0; --waiting) {
        const auto event = sender->GetMidiEvent();
        if (!event)
            break;
        if (controllerTap_)
            MonitorTap::Received(*event, controllerTap_);
        controller_.Receive(*event, controllerClock_.elapsed());
    }
    if (controller_.EndPass()) {
        showArmed();
        controllerTiesChanged();
    }
}

void TForm1::runGroupCommand(TargetKind kind, TParamGroup* group) {
    Transmitter& sender = session_.Sender();
    const int index = groupIndexOf(group);
    switch (kind) {
    case TargetKind::GroupRandom: {
        const ParameterModel::Transaction step(model_, TiableCommands::Text(kind, group->title()));
        SharedRandom::reseedFromClock();
        sender.Run([&] { GroupCommands::Random(model_, index); });
        break;
    }
    case TargetKind::GroupSend:
        sender.Run([&] { sender.SendGroup(index); });
        break;
    case TargetKind::GroupReset: {
        const ParameterModel::Transaction step(model_, TiableCommands::Text(kind, group->title()));
        sender.Run([&] { GroupCommands::Reset(model_, index); });
        break;
    }
    case TargetKind::Field:
    case TargetKind::SwitchAB:
        break;
    }
}

void TForm1::controllerTiesChanged() {
    Controller().TiesChanged();
    // Written at once, so that a tie outlives the program ending otherwise than by closing.
    if (settingsStore)
        storeControllerTies();
    if (TiesWindow && TiesWindow->isVisible())
        TiesWindow->Refill();
}

ControllerTies::TieMap TForm1::storedControllerTies() const {
    return ControllerTies::TieMap::Load(
        settingsStore->ReadString(StoredSettings::KeyControllerTies),
        [this](const QString& name) { return model_.fieldNamed(name); },
        [this](const QString& name) {
            const TParamGroup* group = Group(name);
            return group ? groupIndexOf(group) : -1;
        });
}

void TForm1::restoreControllerTies() {
    tiesRead_ = storedControllerTies();
    Controller().Ties() = tiesRead_;
    Controller().TiesChanged();
}

void TForm1::storeControllerTies() {
    using ControllerTies::TieMap;
    // The ties another copy of the program stored meanwhile are read first, and only this
    // copy's own changes are put over them.
    settingsStore->Save();
    const TieMap stored = storedControllerTies();
    settingsStore->WriteString(
        StoredSettings::KeyControllerTies,
        TieMap::Merged(stored, tiesRead_, Controller().Ties())
            .Save(
                [this](int field) {
                    const auto name = model_.def(field).name;
                    return QString::fromLatin1(name.data(), qsizetype(name.size()));
                },
                [this](int group) { return Groups[std::size_t(group)]->objectName(); }));
    settingsStore->Save();
}
