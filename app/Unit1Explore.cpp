// The main window's sound-design commands below the group commands: Mutate (of the current
// group, and of every group from the MIDI menu) and the Explore window, with its test note
// and its store of a round into the library.
#include "Unit1.h"

#include "controls/EditHistory.h"
#include "controls/ExploreWindow.h"
#include "controls/HelpWindows.h"
#include "controls/TParamGroup.h"
#include "core/Errors.h"
#include "core/ExploreRounds.h"
#include "core/LibraryStore.h"
#include "core/LibraryWatcher.h"
#include "core/PatchString.h"
#include "core/SharedRandom.h"
#include "core/StoredSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Only %1 and %2 are place markers. The last percent sign has no digit after it, so arg leaves it
// in the text: a percent of 25 reads "(25 %)" after the name.
QString amountText(Mutation::Amount amount) {
    return QStringLiteral("%1 (%2 %)").arg(Mutation::Name(amount)).arg(Mutation::Percent(amount));
}

// One checkable item for each amount in `menu`, one of them checked at a time; choosing one
// runs `run` with its amount. The items go into `actions`, in the amounts' order.
void addAmountItems(QMenu* menu, QObject* owner, std::vector<QAction*>& actions,
                    const std::function<void(Mutation::Amount)>& run) {
    // A QActionGroup is exclusive by default, which is what unchecks the old amount when another
    // is checked. Each call makes its own group, so the two menus do not uncheck each other.
    auto* amounts = new QActionGroup(owner);
    for (const Mutation::Amount amount : Mutation::Amounts) {
        QAction* action = menu->addAction(amountText(amount));
        action->setCheckable(true);
        amounts->addAction(action);
        // triggered comes from a choice in the menu and not from setChecked, so
        // showSoundDesignItems can move the check mark without starting a mutation. The lambda
        // copies `run`, because the reference is gone once this function returns.
        QObject::connect(action, &QAction::triggered, owner, [run, amount] { run(amount); });
        actions.push_back(action);
    }
}

} // namespace

// Runs at the end of buildMenu, since PopupMenu1 must exist by then.
void TForm1::buildSoundDesignItems() {
    PopupMenu1->addSeparator();
    MutateAgain1 = PopupMenu1->addAction(QStringLiteral("Mutate"));
    MutateAgain1->setObjectName(QStringLiteral("MutateAgain1"));
    // The amount is read at the click, so the item repeats whichever amount was chosen last from
    // either menu.
    connect(MutateAgain1, &QAction::triggered, this,
            guarded([this] { MutateClick(session_.MutateAmount()); }));
    MutateBy1 = PopupMenu1->addMenu(QStringLiteral("Mutate by"));
    MutateBy1->setObjectName(QStringLiteral("MutateBy1"));
    // addAmountItems connects its callback bare, so the error guard has to be put around the click
    // here.
    addAmountItems(MutateBy1, this, MutateActions, [this](Mutation::Amount amount) {
        HandlerErrors::Guard(*prompts_, [&] { MutateClick(amount); });
    });
    Explore1 = PopupMenu1->addAction(QStringLiteral("Explore…"));
    Explore1->setObjectName(QStringLiteral("Explore1"));
    connect(Explore1, &QAction::triggered, this, guarded([this] { ExploreClick(); }));
}

void TForm1::buildMutateAllMenu(QMenu* midi) {
    MutateAllMenu = midi->addMenu(QStringLiteral("Mutate all groups"));
    MutateAllMenu->setObjectName(QStringLiteral("MutateAllMenu"));
    addAmountItems(MutateAllMenu, this, MutateAllActions, [this](Mutation::Amount amount) {
        HandlerErrors::Guard(*prompts_, [&] { MutateAllClick(amount); });
    });
    // The new items start unchecked; this marks the session's amount among them.
    showSoundDesignItems();
}

// Brings both amount menus and the group's captions in line with the session. It may run before
// the second menu is built, as an empty list is just passed over.
void TForm1::showSoundDesignItems() {
    // The amount's numeric value is used as a position: value 2 checks the third item of each
    // list. This holds only while Mutation::Amounts lists the amounts in the order of their
    // values, from 0.
    const int chosen = static_cast<int>(session_.MutateAmount());
    for (auto* actions : {&MutateActions, &MutateAllActions})
        for (std::size_t i = 0; i < actions->size(); ++i)
            (*actions)[i]->setChecked(static_cast<int>(i) == chosen);
    // MutateAgain1 is made before MutateBy1 and Explore1 in the same function, so testing it
    // stands for all three. The check marks above need no group and are set regardless.
    if (!currentGroup || !MutateAgain1)
        return;
    const QString caption = currentGroup->title();
    // Both texts go in with one arg call, so a percent sequence inside a group's title is not
    // taken for a marker.
    MutateAgain1->setText(
        QStringLiteral("Mutate %1 (%2)").arg(caption, Mutation::Name(session_.MutateAmount())));
    MutateBy1->setTitle(QStringLiteral("Mutate %1 by").arg(caption));
    Explore1->setText(QStringLiteral("Explore %1…").arg(caption));
}

void TForm1::rememberMutateAmount(Mutation::Amount amount) {
    session_.SetMutateAmount(amount);
    showSoundDesignItems();
    using S = StoredSettings;
    // The stored text is compared first, so repeating the same amount writes nothing.
    if (settingsStore && !destroyed_ &&
        settingsStore->ReadString(S::KeyMutateAmount) != Mutation::Name(amount))
        settingsStore->WriteString(S::KeyMutateAmount, Mutation::Name(amount));
}

// Without a settings store the session keeps the amount it has, and the menus still show it.
void TForm1::restoreMutateAmount() {
    if (settingsStore)
        session_.SetMutateAmount(Mutation::Named(
            settingsStore->ReadString(StoredSettings::KeyMutateAmount), Mutation::Amount::Some));
    showSoundDesignItems();
}

void TForm1::MutateClick(Mutation::Amount amount) {
    rememberMutateAmount(amount);
    const int group = groupIndexOf(currentGroup);
    session_.Sender().Run(
        [&] { Mutation::MutateGroup(model_, group, amount, SharedRandom::generator()); });
}

void TForm1::MutateAllClick(Mutation::Amount amount) {
    rememberMutateAmount(amount);
    session_.Sender().Run([&] { Mutation::MutateAll(model_, amount, SharedRandom::generator()); });
}

void TForm1::ExploreClick() {
    if (Explorer) {
        Explorer->raise();
        Explorer->activateWindow();
        return;
    }
    // Group and index are fixed here and copied into the hooks, so they stay with this group even
    // if currentGroup changes later.
    TParamGroup* group = currentGroup;
    const int index = groupIndexOf(group);
    auto rounds = std::make_unique<ExploreRounds>(
        model_, index, Sound::Of(model_), session_.MutateAmount(), SharedRandom::generator()());
    // The sound from before: an undo or redo from the window changes it.
    const auto before = std::make_shared<Sound>(rounds->before());
    ExploreWindow::Hooks hooks;
    hooks.show = [this, index](const Sound& sound) {
        session_.Sender().Run([&] { ExploreRounds::Preview(model_, index, sound.group(index)); });
    };
    hooks.play = [this, group] { PlayTestNote(group); };
    hooks.keep = [this, index, before](const Sound& kept) {
        session_.Sender().Run(
            [&] { ExploreRounds::Keep(model_, index, before->group(index), kept.group(index)); });
    };
    hooks.restore = [this, index, before] {
        session_.Sender().Run([&] { ExploreRounds::Preview(model_, index, before->group(index)); });
    };
    // Returns the text of the step taken, or an empty string when there is none, in which case the
    // sound is left untouched.
    hooks.history = [this, index, before](bool undo) {
        const QUndoStack& stack = history_->Stack();
        if (undo ? !stack.canUndo() : !stack.canRedo())
            return QString();
        // Read before the step, because afterwards the stack's text names the next step instead.
        const QString text = undo ? stack.undoText() : stack.redoText();
        // The step goes from the sound it left, not from a variant heard over it.
        session_.Sender().Run([&] { ExploreRounds::Preview(model_, index, before->group(index)); });
        undo ? UndoClick() : RedoClick();
        *before = Sound::Of(model_);
        return text;
    };
    hooks.store = [this](const std::vector<PatchLibrary::Patch>& patches) {
        return library_.StoreRound(patches, *libraryQuestions_);
    };
    // The rounds now belong to the window. The hooks share one `before` through its shared_ptr, so
    // the sound taken after an undo is also what restore and keep use.
    Explorer =
        new ExploreWindow(std::move(rounds), group->title(), *prompts_, std::move(hooks), this);
    // The group's sound belongs to the window while it is open: no edit or undo meanwhile.
    Explorer->setWindowModality(Qt::WindowModal);
    // The window deletes itself on closing, and the test at the top of this method relies on
    // Explorer reading null after that.
    Explorer->setAttribute(Qt::WA_DeleteOnClose);
    HelpWindows::PlaceBeside(Explorer, this); // the group's fields stay in sight
    Explorer->show();
    Explorer->raise();
    Explorer->activateWindow();
    Explorer->variants->setFocus();
}

// The note is the keyboard player's octave times 12 plus its transposition: octave 3 with a
// transposition of 2 gives 38. The channel is the one set for the group's part, not the player's
// own.
void TForm1::PlayTestNote(TParamGroup* group) {
    notes_.PlayTestNote(session_.PartChannels().of(group->Def()),
                        engine.Octave * 12 + engine.Transpose(), engine.Velocity);
}
