// The main window's tools for sound design: Compare A/B in the Edit menu and the morph window
// from the MIDI menu.
#include "Unit1.h"

#include "controls/EditHistory.h"
#include "controls/HelpWindows.h"
#include "controls/MorphWindow.h"
#include "controls/TParamGroup.h"
#include "core/TiableCommands.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

void TForm1::buildCompareMenu(QMenu* edit) {
    edit->addSeparator();
    // Ctrl with a letter plays no note.
    HoldAAction = edit->addAction(QStringLiteral("Hold as A"));
    HoldAAction->setObjectName(QStringLiteral("HoldAAction"));
    HoldAAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(HoldAAction, &QAction::triggered, this, guarded([this] { HoldAClick(); }));
    SwitchABAction = edit->addAction(TiableCommands::Text(ControllerTies::TargetKind::SwitchAB));
    SwitchABAction->setObjectName(QStringLiteral("SwitchABAction"));
    SwitchABAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    SwitchABAction->setEnabled(false); // until a sound is held
    connect(SwitchABAction, &QAction::triggered, this, guarded([this] {
                // While Learn is on, the menu item arms Switch A/B for a controller's button.
                RunOrArm({ControllerTies::TargetKind::SwitchAB, 0});
            }));
    controller_.SetRunner(ControllerTies::TargetKind::SwitchAB, [this](int) { SwitchABClick(); });

    // "B" turns into "B (edited)" with the first change that makes B differ from A, and back.
    connect(&compare_, &Comparison::statusChanged, this, [this] { showSetupState(); });
}

void TForm1::HoldAClick() {
    endOpenDrag();
    compare_.Hold();
    SwitchABAction->setEnabled(true);
    showSetupState();
}

void TForm1::SwitchABClick() {
    if (!compare_.Held())
        return;
    endOpenDrag();
    const std::vector<int> differing = compare_.Differing();
    const Sound shown = compare_.Switch();
    const bool toA = compare_.State().Current() == CompareAB::Heard::A;
    // Undo and redo of the switch switch again, with the values the history puts back.
    history_->AlongNextStep([this] {
        compare_.Switch();
        showSetupState();
    });
    // Every field takes the other sound, so the window always shows one of the two; a failed
    // send is reported once the switch is shown.
    const auto shownAfter = qScopeGuard([this] {
        history_->AlongNextStep(nullptr);
        showSetupState();
    });
    const ParameterModel::Transaction step(model_, toA ? QStringLiteral("Switch to A")
                                                       : QStringLiteral("Switch to B"));
    session_.Sender().Run([&] {
        for (const int field : differing)
            model_.set(field, shown[field], ChangeOrigin::Program);
    });
}

void TForm1::buildMorphMenu(QMenu* midi) {
    MorphAction = midi->addAction(QStringLiteral("Morph..."));
    MorphAction->setObjectName(QStringLiteral("MorphAction"));
    connect(MorphAction, &QAction::triggered, this, guarded([this] { MorphClick(); }));
}

void TForm1::MorphClick() {
    takeLibrary(); // the patch lists need the library's names
    if (!Morpher) {
        Morpher = new MorphWindow(model_, Patches(), *prompts_, compare_, session_.Sender(), this);
        Morpher->UseHistory(*history_);
        // Undo and redo work from it as from here.
        Morpher->addActions({UndoAction, RedoAction});
        Morpher->SetTarget(groupIndexOf(currentGroup));
    }
    if (!Morpher->isVisible()) {
        Morpher->SetTarget(groupIndexOf(currentGroup));
        HelpWindows::PlaceBeside(Morpher, this);
    }
    Morpher->show();
    Morpher->raise();
    Morpher->activateWindow();
}
