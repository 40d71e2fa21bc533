/*
 * Shows the ties of a shared TieMap as table rows and lets the user change the mode of one, remove
 * one or clear them. The window keeps no copy: a table row number is the tie's index in the list.
 * Each edit changes the map first, then runs the owner's callback, then calls Refill, which
 * rebuilds the rows and lets selectionMoved bring the mode box and buttons into line.
 */
#include "ControllerTiesWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

QString modeText(ControllerTies::Mode mode) {
    switch (mode) {
    case ControllerTies::Mode::Absolute:
        return QStringLiteral("Absolute (0-127)");
    case ControllerTies::Mode::RelativeTwosComplement:
        return QStringLiteral("Relative (1-63 up, 65-127 down)");
    case ControllerTies::Mode::RelativeOffset64:
        return QStringLiteral("Relative (offset 64)");
    }
    // Reached only by a value outside the listed modes. Having no default in the switch lets a
    // compiler warn when a mode is added without a text.
    return {};
}

} // namespace

ControllerTiesWindow::ControllerTiesWindow(ControllerTies::TieMap& ties, TargetText targetText,
                                           std::function<void()> changed, QWidget* parent)
    : QDialog(parent), ties_(ties), targetText_(std::move(targetText)),
      changed_(std::move(changed)) {
    setObjectName(QStringLiteral("ControllerTiesWindow"));
    setWindowTitle(QStringLiteral("Controller ties"));

    Table = new QTableWidget(0, 4, this);
    Table->setObjectName(QStringLiteral("TiesTable"));
    Table->setAccessibleName(QStringLiteral("Controller ties"));
    Table->setHorizontalHeaderLabels({QStringLiteral("Controller"), QStringLiteral("Channel"),
                                      QStringLiteral("Ties to"), QStringLiteral("Mode")});
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->setMinimumSize(560, 220);

    ModeBox = new QComboBox(this);
    ModeBox->setObjectName(QStringLiteral("TieModeBox"));
    ModeBox->setAccessibleName(QStringLiteral("Mode of the selected tie"));
    // The entries follow the order of ControllerTies::Modes, so an entry's index is also its
    // mode's index there. selectionMoved and modePicked both rely on this.
    for (const auto mode : ControllerTies::Modes)
        ModeBox->addItem(modeText(mode));
    auto* modeLabel = new QLabel(QStringLiteral("&Mode:"), this);
    modeLabel->setBuddy(ModeBox);
    RemoveButton = new QPushButton(QStringLiteral("&Remove"), this);
    RemoveButton->setAccessibleName(QStringLiteral("Remove the selected tie"));
    RemoveAllButton = new QPushButton(QStringLiteral("Remove &all"), this);
    RemoveAllButton->setAccessibleName(QStringLiteral("Remove all ties"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // Return on the list or the mode box closes the window: it never presses Remove there.
    close->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(modeLabel);
    buttons->addWidget(ModeBox, 1);
    buttons->addWidget(RemoveButton);
    buttons->addWidget(RemoveAllButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Table);
    layout->addLayout(buttons);

    connect(Table, &QTableWidget::itemSelectionChanged, this,
            &ControllerTiesWindow::selectionMoved);
    // activated is emitted for a user's pick, not when selectionMoved sets the index, so moving
    // through the rows changes no tie.
    connect(ModeBox, &QComboBox::activated, this, &ControllerTiesWindow::modePicked);
    connect(RemoveButton, &QPushButton::clicked, this, &ControllerTiesWindow::removeSelected);
    connect(RemoveAllButton, &QPushButton::clicked, this, &ControllerTiesWindow::removeAll);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    Refill();
}

void ControllerTiesWindow::Refill() {
    // Read before the row count changes, since dropping rows can move the current row.
    const int selected = Table->currentRow();
    // Filling and selecting would otherwise run selectionMoved on a half-built table; it is called
    // once by hand at the end instead.
    const QSignalBlocker blocker(Table);
    const auto& list = ties_.List();
    Table->setRowCount(static_cast<int>(list.size()));
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        const auto& tie = list[std::size_t(row)];
        // Channels are stored from 0 and shown from 1: a stored 9 reads "10".
        const QString cells[] = {QString::number(tie.controller), QString::number(tie.channel + 1),
                                 targetText_(tie.target), modeText(tie.mode)};
        for (int column = 0; column < 4; ++column)
            Table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    Table->resizeColumnsToContents();
    // With the last of three ties removed, row 2 is clamped to 1; on the first fill, -1 becomes 0.
    // An empty list is skipped because its upper bound of -1 would lie below the lower one.
    if (!list.empty())
        Table->selectRow(std::clamp(selected, 0, static_cast<int>(list.size()) - 1));
    selectionMoved();
}

void ControllerTiesWindow::selectionMoved() {
    const int row = Table->currentRow();
    // The row is checked against the map too, as the owner may have changed the ties since the
    // last Refill.
    const bool any = row >= 0 && row < static_cast<int>(ties_.List().size());
    ModeBox->setEnabled(any);
    RemoveButton->setEnabled(any);
    RemoveAllButton->setEnabled(!ties_.List().empty());
    if (any) {
        const auto mode = ties_.List()[std::size_t(row)].mode;
        const auto at =
            std::find(std::begin(ControllerTies::Modes), std::end(ControllerTies::Modes), mode);
        const QSignalBlocker blocker(ModeBox);
        ModeBox->setCurrentIndex(static_cast<int>(at - std::begin(ControllerTies::Modes)));
    }
}

void ControllerTiesWindow::modePicked(int index) {
    const int row = Table->currentRow();
    if (row < 0 || index < 0 || index >= static_cast<int>(std::size(ControllerTies::Modes)))
        return;
    // The callback runs after the map has changed, so it sees the new mode.
    ties_.SetMode(row, ControllerTies::Modes[index]);
    changed_();
    Refill();
}

void ControllerTiesWindow::removeSelected() {
    const int row = Table->currentRow();
    if (row < 0)
        return;
    // The ties after this one move up, so the same row number then selects the next tie.
    ties_.Remove(row);
    changed_();
    Refill();
}

void ControllerTiesWindow::removeAll() {
    ties_.Clear();
    changed_();
    Refill();
}
