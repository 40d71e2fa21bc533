/*
 * Shows one round of variants in a list and turns moves, ticks and buttons into calls on the round
 * and the hooks. Control runs through the list's own signals: fill() rebuilds the rows and picks
 * the first, the row change reaches selected(), and that shows the variant's changes and sends its
 * sound. While filling_ is set, both list handlers stand aside, so changes made by code are not
 * taken for the user's. done_ records that the sound has been settled, by keeping or by restoring,
 * so that closing settles it once. Hooks mostly run inside guarded(), which turns an exception
 * into a prompt.
 */
#include "ExploreWindow.h"

#include "controls/ReaderNotice.h"
#include "core/Prompts.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace {

constexpr const char* TypeRoundName = "Type a name to store the round under";

} // namespace

// Takes over the round and the hooks. The first variant is selected before the constructor
// returns, so hooks.show is called during construction and what it uses must be ready by then.
ExploreWindow::ExploreWindow(std::unique_ptr<ExploreRounds> rounds, const QString& groupCaption,
                             Prompts& prompts, Hooks hooks, QWidget* parent)
    : QDialog(parent), rounds_(std::move(rounds)), caption_(groupCaption), prompts_(prompts),
      hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("ExploreWindow"));
    setWindowTitle(QStringLiteral("Explore %1").arg(caption_));
    setAccessibleName(windowTitle());

    roundLabel = new QLabel(this);
    roundLabel->setObjectName(QStringLiteral("roundLabel"));

    variants = new QListWidget(this);
    variants->setObjectName(QStringLiteral("variants"));
    variants->setAccessibleName(QStringLiteral("Variants"));
    variants->setAccessibleDescription(
        QStringLiteral("Moving to a variant plays it; Space marks it for the next round"));
    // The buddy gives the label's mnemonic a target: fill() writes "&variants" into the text, so
    // Alt+V moves the focus to the list.
    roundLabel->setBuddy(variants);

    changesLabel = new QLabel(this);
    changesLabel->setObjectName(QStringLiteral("changesLabel"));
    changesLabel->setAccessibleName(QStringLiteral("Changes of the variant"));
    changesLabel->setWordWrap(true);
    changesLabel->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Room for three lines is held even when the text is short or cleared, so the rows below shift
    // less from variant to variant.
    changesLabel->setMinimumHeight(fontMetrics().lineSpacing() * 3);
    changesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    playBox = new QCheckBox(QStringLiteral("&Play a test note on each variant"), this);
    playBox->setObjectName(QStringLiteral("playBox"));
    playButton = new QPushButton(QStringLiteral("P&lay"), this);
    playButton->setObjectName(QStringLiteral("playButton"));
    playButton->setAccessibleName(QStringLiteral("Play a test note"));

    nextButton = new QPushButton(QStringLiteral("&Next round"), this);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    nextButton->setAccessibleDescription(
        QStringLiteral("Eight new variants bred from the marked ones"));
    backButton = new QPushButton(QStringLiteral("&Back"), this);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setAccessibleName(QStringLiteral("Back to the round before"));
    keepButton = new QPushButton(QStringLiteral("&Keep"), this);
    keepButton->setObjectName(QStringLiteral("keepButton"));
    keepButton->setAccessibleName(QStringLiteral("Keep the selected variant"));
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAccessibleName(QStringLiteral("Close and put back the sound from before"));
    // In a dialog, push buttons are auto-default, and Return in the name box would press one of
    // them as well as store the round. With this off here and on the store button below, Return
    // there only stores.
    for (QPushButton* b : {playButton, nextButton, backButton, keepButton, closeButton})
        b->setAutoDefault(false);

    auto* nameLabel = new QLabel(QStringLiteral("Round na&me:"), this);
    nameBox = new QLineEdit(this);
    nameBox->setObjectName(QStringLiteral("nameBox"));
    nameBox->setAccessibleName(QStringLiteral("Name to store the round under"));
    nameLabel->setBuddy(nameBox);
    storeButton = new QPushButton(QStringLiteral("&Store round"), this);
    storeButton->setObjectName(QStringLiteral("storeButton"));
    storeButton->setAccessibleName(QStringLiteral("Store every variant of the round"));
    storeButton->setAutoDefault(false);

    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setAccessibleName(QStringLiteral("Explore status"));
    statusLine->setWordWrap(true);
    notice_ = new ReaderNotice(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(roundLabel);
    layout->addWidget(variants, 1);
    layout->addWidget(changesLabel);
    auto* playRow = new QHBoxLayout;
    playRow->addWidget(playBox, 1);
    playRow->addWidget(playButton);
    layout->addLayout(playRow);
    auto* roundRow = new QHBoxLayout;
    roundRow->addWidget(backButton);
    roundRow->addWidget(nextButton);
    roundRow->addStretch(1);
    roundRow->addWidget(keepButton);
    roundRow->addWidget(closeButton);
    layout->addLayout(roundRow);
    auto* storeRow = new QHBoxLayout;
    storeRow->addWidget(nameLabel);
    storeRow->addWidget(nameBox, 1);
    storeRow->addWidget(storeButton);
    layout->addLayout(storeRow);
    layout->addWidget(statusLine);

    // Tab follows the rows as they stand, left to right.
    QWidget* order[] = {variants,   changesLabel, playBox,     playButton, backButton,
                        nextButton, keepButton,   closeButton, nameBox,    storeButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    connect(variants, &QListWidget::currentRowChanged, this, [this](int row) { selected(row); });
    // itemChanged comes for a change of any item data, not just the tick, and fill() sets check
    // states, tooltips and descriptions. Without the filling_ test those would be written back as
    // marks and announced.
    connect(variants, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_)
            return;
        const int row = variants->row(item);
        rounds_->setMarked(row, item->checkState() == Qt::Checked);
        // The first mark enables Next and taking away the last one disables it.
        updateButtons();
        announceMark(row);
    });
    connect(playButton, &QPushButton::clicked, this, [this] { guarded(hooks_.play); });
    connect(nextButton, &QPushButton::clicked, this, &ExploreWindow::NextClick);
    connect(backButton, &QPushButton::clicked, this, &ExploreWindow::BackClick);
    connect(keepButton, &QPushButton::clicked, this, &ExploreWindow::KeepClick);
    connect(closeButton, &QPushButton::clicked, this, &ExploreWindow::reject);
    connect(storeButton, &QPushButton::clicked, this, &ExploreWindow::StoreClick);
    connect(nameBox, &QLineEdit::returnPressed, this, &ExploreWindow::StoreClick);

    // Undo and redo as in the main window; the name box undoes its own typing.
    const struct {
        QKeySequence keys;
        bool undo;
    } historyKeys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Z), true},
                       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false},
                       {QKeySequence(Qt::CTRL | Qt::Key_Y), false}};
    // The flag is copied into the handler because historyKeys is local to the constructor, while
    // the shortcuts live as long as the window.
    for (const auto& k : historyKeys) {
        auto* shortcut = new QShortcut(k.keys, this);
        connect(shortcut, &QShortcut::activated, this,
                [this, undo = k.undo] { HistoryStep(undo); });
    }

    // This comes after the connections, since the row change made in fill() has to reach
    // selected() to fill the changes text, set the buttons and send the sound. The play box is
    // still unticked, so no note sounds on opening.
    fill(); // shows the first variant
    resize(sizeHint().expandedTo(QSize(420, 420)));
}

int ExploreWindow::Selected() const {
    return variants->currentRow();
}

// Rebuilds the list from the current round. It is called after each change of round, and it ends
// by selecting the first row, which sends that variant's sound.
void ExploreWindow::fill() {
    filling_ = true;
    variants->clear();
    for (int i = 0; i < ExploreRounds::VariantCount; ++i) {
        // Naming the list as parent appends the item and hands it over; the next clear() deletes
        // it, so no item pointer may be kept across rounds.
        auto* item = new QListWidgetItem(QStringLiteral("Variant %1").arg(i + 1), variants);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(rounds_->marked(i) ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(rounds_->changes(i));
        // What a screen reader says of the variant beside its name and whether it is ticked.
        item->setData(Qt::AccessibleDescriptionRole, rounds_->changes(i));
    }
    // The flag must be down before setCurrentRow(0) below, or selected() would return early and
    // the new round would be neither shown nor heard.
    filling_ = false;
    const Mutation::Amount amount = rounds_->amount();
    // The caption and the description go in through one two-argument arg(), which replaces both
    // places in a single pass. A percent sign in either, such as the one ending "10 %", is
    // therefore not read as a placeholder.
    roundLabel->setText(QStringLiteral("Round %1: &variants of %2 (%3)")
                            .arg(rounds_->roundNumber())
                            .arg(caption_, rounds_->roundNumber() == 1
                                               ? QStringLiteral("mutated by %1, %2 %")
                                                     .arg(Mutation::Name(amount).toLower())
                                                     .arg(Mutation::Percent(amount))
                                               : QStringLiteral("bred from the marked ones")));
    // Each round starts on its first variant, so that what is heard is what the list shows.
    variants->setCurrentRow(0);
}

void ExploreWindow::selected(int row) {
    // Row -1 means no current variant, as after clear() or an undo step; there is nothing to show
    // then.
    if (filling_ || row < 0 || row >= ExploreRounds::VariantCount)
        return;
    changesLabel->setText(QStringLiteral("Variant %1: %2").arg(row + 1).arg(rounds_->changes(row)));
    updateButtons();
    // Show comes before play so that the note is heard with this variant's sound. If show throws,
    // play is skipped and the error is prompted.
    guarded([&] {
        hooks_.show(rounds_->variant(row));
        if (playBox->isChecked())
            hooks_.play();
    });
}

// Depends on marks, round history and the current row, so it has to run after a change to any of
// them.
void ExploreWindow::updateButtons() {
    nextButton->setEnabled(rounds_->anyMarked());
    backButton->setEnabled(rounds_->canGoBack());
    keepButton->setEnabled(Selected() >= 0);
}

void ExploreWindow::announceMark(int row) {
    // The list tells the bus only that its data changed, and Orca said nothing until the next
    // move. A change of the variant's own checked state is said at once: "checked".
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(variants);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    // The accessible table of a list has one column, so the variant's cell is at (row, 0).
    QAccessibleInterface* cell = table ? table->cellAt(row, 0) : nullptr;
    if (!cell)
        return;
    QAccessible::State changed;
    // In a state change event the set bits name the states that changed, not their new values, so
    // checked is true here for unmarking too.
    changed.checked = true;
    QAccessibleStateChangeEvent event(cell, changed);
    QAccessible::updateAccessibility(&event);
    // Orca says nothing of a list item's state change: the notice says it.
    notice_->Say(rounds_->marked(row) ? QStringLiteral("checked") : QStringLiteral("not checked"));
}

void ExploreWindow::NextClick() {
    // When next() reports no new round, the list, the selection and the sound stay as they are.
    if (!rounds_->next())
        return;
    fill();
    statusLine->setText(
        QStringLiteral("Round %1 bred from the marked variants.").arg(rounds_->roundNumber()));
    // The click may have left the focus on Next, which fill() disables if the new round has no
    // marks. From the list the arrow keys reach the variants at once.
    variants->setFocus();
}

void ExploreWindow::BackClick() {
    if (!rounds_->canGoBack())
        return;
    rounds_->back();
    fill();
    statusLine->setText(QStringLiteral("Back to round %1.").arg(rounds_->roundNumber()));
    variants->setFocus();
}

void ExploreWindow::KeepClick() {
    const int row = Selected();
    if (row < 0)
        return;
    // Set before the window closes, so that a later reject() does not put the old sound back over
    // the kept one.
    done_ = true;
    guarded([&] { hooks_.keep(rounds_->variant(row)); });
    accept();
}

void ExploreWindow::StoreClick() {
    const QString name = nameBox->text().trimmed();
    if (name.isEmpty()) {
        statusLine->setText(QLatin1String(TypeRoundName));
        return;
    }
    // Read before the try block because both the report and the failure text name the round.
    const int round = rounds_->roundNumber();
    try {
        statusLine->setText(
            ExploreRounds::StoreReport(round, hooks_.store(rounds_->patches(name))));
    } catch (const std::exception& error) {
        statusLine->setText(ExploreRounds::StoreFailed(round, QString::fromUtf8(error.what())));
        prompts_.Error(error);
    }
}

void ExploreWindow::HistoryStep(bool undo) {
    if (!hooks_.history)
        return;
    guarded([&] {
        const QString text = hooks_.history(undo);
        if (text.isEmpty()) {
            statusLine->setText(undo ? QStringLiteral("Nothing to undo.")
                                     : QStringLiteral("Nothing to redo."));
            return;
        }
        // What is heard is no variant now.
        filling_ = true;
        // With no current row, moving to any variant counts as a change, even to the one heard
        // before the step. Had row 2 stayed current, choosing it again would emit nothing and its
        // sound would not be sent.
        variants->setCurrentRow(-1);
        filling_ = false;
        changesLabel->clear();
        // Selected() is now -1, so this disables Keep until a variant is chosen.
        updateButtons();
        statusLine->setText(
            QStringLiteral("%1 %2. Move to a variant to hear it.")
                .arg(undo ? QStringLiteral("Undid") : QStringLiteral("Redid"), text));
    });
}

void ExploreWindow::reject() {
    // The exchange sets done_ and yields its old value: the first close restores the sound, while
    // one after Keep or an earlier close skips it. A failing restore is prompted and the window
    // still closes.
    if (!std::exchange(done_, true))
        guarded(hooks_.restore);
    QDialog::reject();
}

// Runs an action from a signal handler and keeps a std::exception from passing into Qt's event
// handling. The rest of the action is dropped, while the caller carries on after the prompt.
void ExploreWindow::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        prompts_.Error(error);
    }
}
