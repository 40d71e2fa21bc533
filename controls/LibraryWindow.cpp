/*
 * Shows the patches of a library file in a list that can be filtered, and runs the commands on
 * them. The commands do not touch the model: they write the file through LibraryStore and then
 * have the watcher check it, and the model's two signals around a change of its contents let the
 * window carry selection and focus across. Single-file edits go through edit(), import and export
 * through mergeInto(). A command first puts its boxes over this window with Asking, and the
 * watcher is held while a question is open.
 */
#include "LibraryWindow.h"

#include "core/Errors.h"
#include "core/HandlerErrors.h"
#include "core/IniFile.h"
#include "core/LibraryQuestions.h"
#include "core/LibraryStore.h"
#include "core/LibraryWatcher.h"
#include "core/ParameterMap.h"
#include "core/PatchString.h"
#include "core/Prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* Title = "Library";
// Appended directly to the held name, hence the leading space.
constexpr const char* OverwriteQuestion = " already exists. Do you want to overwrite?";
constexpr const char* DeleteOne = "Delete the patch \"%1\"?";
constexpr const char* DeleteMany = "Delete %1 patches?";
constexpr const char* NotRead = "Unable to read %1";
constexpr const char* NoLibrary = "%1 is no patch library: it has no [patch] section";
constexpr const char* NoExportTarget =
    "%1 is no patch library: it has no [patch] section, so nothing was exported into it";
constexpr const char* SameFile = "Choose another file than the library itself to export to";
constexpr const char* InvalidSummary = "These entries cannot be patches and were left out:\n%1";
// The places are filled in this order by mergeInto; %2 is the sum of %3, %4 and %5, so skipped
// patches are not counted in it.
constexpr const char* MergeSummary =
    "%1 %2 patches: %3 new, %4 replaced, %5 under new names, %6 skipped.";

QString Native(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The index must be one of ParameterMap::groups(), as there is no check here; the callers take
// theirs from the data fillGroups stored in groupBox.
QString Caption(int groupIndex) {
    return ParameterMap::groups()[static_cast<std::size_t>(groupIndex)].captionText();
}

QPushButton* Button(const char* text, const char* accessibleName, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setAccessibleName(QString::fromUtf8(accessibleName));
    // Push buttons in a dialog are auto-default unless told otherwise, and Return pressed in
    // another control could then click one of them.
    button->setAutoDefault(false);
    return button;
}

} // namespace

LibraryWindow::LibraryWindow(PatchListModel& model, LibraryWatcher& watcher, Prompts& prompts,
                             LibraryQuestions& questions, Recall recall, QWidget* parent)
    : QDialog(parent), watcher_(watcher), prompts_(prompts), questions_(questions),
      recall_(std::move(recall)), model_(model) {
    setObjectName(QStringLiteral("LibraryWindow"));
    setWindowTitle(QLatin1String(Title));
    setAccessibleName(QLatin1String(Title));
    resize(720, 460);

    filterBox = new QLineEdit(this);
    filterBox->setObjectName(QStringLiteral("filterBox"));
    filterBox->setAccessibleName(QStringLiteral("Find a patch by name"));
    filterBox->setPlaceholderText(QStringLiteral("Part of a name"));
    filterBox->setClearButtonEnabled(true);
    auto* findLabel = new QLabel(QStringLiteral("&Find:"), this);
    findLabel->setBuddy(filterBox);

    kindBox = new QComboBox(this);
    kindBox->setObjectName(QStringLiteral("kindBox"));
    kindBox->setAccessibleName(QStringLiteral("Kind of patch to show"));
    // The item data, not the position, carries the kind: -1 stands for no filter and is turned
    // into nullopt when the box changes.
    kindBox->addItem(QStringLiteral("All kinds"), -1);
    for (int k = 0; k < PatchLibrary::KindCount; ++k)
        kindBox->addItem(PatchLibrary::KindName(static_cast<PatchLibrary::Kind>(k)), k);
    auto* kindLabel = new QLabel(QStringLiteral("&Kind:"), this);
    kindLabel->setBuddy(kindBox);

    filter_.setSourceModel(&model_);
    // A flat tree view with rows of one height: it lays out only the rows on screen, so a
    // filter over a hundred thousand patches costs what the proxy model costs.
    list = new QTreeView(this);
    list->setObjectName(QStringLiteral("patchList"));
    list->setAccessibleName(QStringLiteral("Patches"));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    // The view gets its selection model here, so this has to come before the connections to
    // selectionModel() below; setting another model later would leave those connections on the old
    // one.
    list->setModel(&filter_);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    list->setWordWrap(false);
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(PatchListModel::NameColumn, 160);
    list->setColumnWidth(PatchListModel::KindColumn, 120);
    filterBox->installEventFilter(this);
    list->installEventFilter(this);

    groupBox = new QComboBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setAccessibleName(QStringLiteral("Group to recall into"));
    auto* groupLabel = new QLabel(QStringLiteral("Recall &into:"), this);
    groupLabel->setBuddy(groupBox);
    recallButton = Button("&Recall", "Recall the patch into the group", this);
    renameButton = Button("Re&name (F2)", "Rename the patch", this);
    deleteButton = Button("&Delete", "Delete the chosen patches", this);
    duplicateButton = Button("D&uplicate", "Duplicate the patch", this);
    importButton = Button("I&mport…", "Import patches from another library file", this);
    exportButton = Button("&Export…", "Export the chosen patches to a library file", this);

    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("libraryWindowStatus"));
    statusLine->setAccessibleName(QStringLiteral("Library window status"));
    statusLine->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    auto* top = new QHBoxLayout;
    top->addWidget(findLabel);
    top->addWidget(filterBox, 1);
    top->addWidget(kindLabel);
    top->addWidget(kindBox);
    auto* recallRow = new QHBoxLayout;
    recallRow->addWidget(groupLabel);
    recallRow->addWidget(groupBox, 1);
    recallRow->addWidget(recallButton);
    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {renameButton, deleteButton, duplicateButton, importButton, exportButton})
        commands->addWidget(b);
    commands->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list, 1);
    layout->addLayout(recallRow);
    layout->addLayout(commands);
    layout->addWidget(statusLine);
    setTabOrder(filterBox, kindBox);
    setTabOrder(kindBox, list);
    setTabOrder(list, groupBox);
    setTabOrder(groupBox, recallButton);

    connect(filterBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { filter_.setNameFilter(text); });
    connect(kindBox, &QComboBox::currentIndexChanged, this, [this] {
        const int kind = kindBox->currentData().toInt();
        filter_.setKindFilter(kind < 0 ? std::nullopt
                                       : std::optional(static_cast<PatchLibrary::Kind>(kind)));
    });
    // Queued, so the rename runs only after the code that emitted the signal has returned: it can
    // ask a question, rewrite the file and have the list's contents replaced, none of which should
    // happen in the middle of an edit being committed.
    connect(
        &model_, &PatchListModel::renameRequested, this,
        [this](const QString& from, const QString& to) { guarded([&] { rename(from, to); }); },
        Qt::QueuedConnection);
    // Both signals are needed because chosenRow depends on both the current row and the selection,
    // and either can change without the other.
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { fillGroups(); });
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        fillGroups();
        updateButtons();
    });
    // A selection model that is reset clears itself without emitting selectionChanged, so the
    // buttons would otherwise stay enabled with nothing chosen.
    connect(&filter_, &QAbstractItemModel::modelReset, this, [this] { updateButtons(); });
    connect(&filter_, &QAbstractItemModel::layoutChanged, this, [this] { updateButtons(); });
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { RecallClick(); });
    // WidgetShortcut limits this and Delete to the moments when the list itself has the focus. In
    // the name editor, a child of the list, Return ends the edit and Delete removes a character.
    auto* enter =
        new QShortcut(QKeySequence(Qt::Key_Return), list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(enter, &QShortcut::activated, this, [this] { RecallClick(); });
    auto* remove = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { DeleteSelected(); });
    // F2 renames the chosen patch from anywhere in the window, as its button says.
    auto* renameKey = new QShortcut(QKeySequence(Qt::Key_F2), this, nullptr, nullptr,
                                    Qt::WidgetWithChildrenShortcut);
    connect(renameKey, &QShortcut::activated, this, [this] { startRename(); });
    connect(recallButton, &QPushButton::clicked, this, [this] { RecallClick(); });
    connect(renameButton, &QPushButton::clicked, this, [this] { startRename(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(duplicateButton, &QPushButton::clicked, this, [this] { DuplicateCurrent(); });
    connect(importButton, &QPushButton::clicked, this, [this] { ImportClick(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { ExportClick(); });
    connect(&model_, &PatchListModel::contentsAboutToChange, this,
            &LibraryWindow::contentsAboutToChange);
    connect(&model_, &PatchListModel::contentsChanged, this, &LibraryWindow::contentsChanged);

    if (filter_.rowCount() > 0)
        list->setCurrentIndex(filter_.index(0, 0));
    // Called outright because an empty library sends no selection signal, and the groups and
    // buttons still need their first state.
    fillGroups();
    updateButtons();
}

// The boxes asked during a command open over this window.
class LibraryWindow::Asking {
public:
    // Made as a local at the start of a command; both scopes end when the command returns or
    // throws.
    explicit Asking(LibraryWindow& window)
        : prompts_(window.prompts_, &window), questions_(window.questions_, &window) {}

private:
    AskingWindow::Scope prompts_;
    AskingWindow::Scope questions_;
};

// For commands that may throw. Asking is made first so that it is still in force when Guard
// reports an error through prompts_, and that box too belongs to this window.
template <class Handler> void LibraryWindow::guarded(Handler handler) {
    const Asking asking(*this);
    HandlerErrors::Guard(prompts_, handler);
}

// Sees the keys of the filter box and the list before they do. Returning true swallows the key, so
// each branch that acts on a key returns true and everything else passes on to the widget.
bool LibraryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || (watched != list && watched != filterBox))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == filterBox) {
        // The arrow keys go down into the list, choosing a row when none is chosen; Return
        // recalls the chosen patch, or the first one listed.
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            list->setFocus();
            // With a selection already there, the key only moves the focus and the chosen row
            // stays. Otherwise Down takes the first row and Up the last; in an empty list those
            // are rows 0 and -1, which chooseRow both turns down.
            if (!list->selectionModel()->hasSelection())
                chooseRow(key->key() == Qt::Key_Down ? 0 : filter_.rowCount() - 1);
            return true;
        }
        if (enter && key->modifiers() == Qt::NoModifier) {
            if (!list->selectionModel()->hasSelection())
                chooseRow(0);
            RecallClick();
            return true;
        }
        return false;
    }
    // A key the name's editor passed on reaches the list too: Return that ends an edit only
    // ends it, and the editor's own keys are not the list's.
    if (QWidget* focus = QApplication::focusWidget();
        focus && focus != list && list->isAncestorOf(focus))
        return false;
    if (enter) {
        RecallClick();
        return true;
    }
    // Printable text typed in the list goes to the filter box, so the list filters as one types.
    const QString text = key->text();
    // Shift is let through so that capitals can be typed, while Ctrl and Alt combinations remain
    // shortcuts and mnemonics. The isPrint test keeps out keys such as Escape and Backspace, whose
    // text is a control character.
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && !text.isEmpty() && text.at(0).isPrint()) {
        filterBox->setFocus();
        filterBox->insert(text);
        return true;
    }
    return false;
}

// Rows are counted in the filtered list, not in the model. A row out of range is ignored, so
// callers need not check for an empty list.
void LibraryWindow::chooseRow(int row) {
    if (row < 0 || row >= filter_.rowCount())
        return;
    list->selectionModel()->setCurrentIndex(
        filter_.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(list->currentIndex());
}

// Narrows a selection of several patches to the chosen one before opening its editor, so the patch
// being edited is the one the other commands would act on. The new name does not come back here:
// it arrives through the model's renameRequested signal and goes on to rename().
void LibraryWindow::startRename() {
    const QModelIndex chosen = chosenRow();
    if (!chosen.isValid())
        return;
    list->setCurrentIndex(chosen);
    const QModelIndex name = chosen.siblingAtColumn(PatchListModel::NameColumn);
    list->edit(name);
}

// Finds the one patch that single-patch commands act on: the current row if it is selected,
// otherwise the topmost selected row. For example, with the current row 5 deselected by Ctrl+click
// and rows 8 and 2 selected, the result is row 2. The minimum is searched for because selectedRows
// promises no order. The index is invalid when nothing is selected.
QModelIndex LibraryWindow::chosenRow() const {
    const QItemSelectionModel* selection = list->selectionModel();
    const QModelIndex current = list->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent()))
        return current.siblingAtColumn(PatchListModel::NameColumn);
    QModelIndexList rows = selection->selectedRows(PatchListModel::NameColumn);
    if (rows.isEmpty())
        return {};
    return *std::min_element(
        rows.cbegin(), rows.cend(),
        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
}

QString LibraryWindow::ChosenName() const {
    const QModelIndex chosen = chosenRow();
    return chosen.isValid() ? chosen.data().toString() : QString();
}

// Unlike ChosenName, this goes by the current row even when it is not selected;
// contentsAboutToChange uses it to remember where the user was.
QString LibraryWindow::CurrentName() const {
    const QModelIndex current = list->currentIndex();
    return current.isValid() ? current.siblingAtColumn(0).data().toString() : QString();
}

QStringList LibraryWindow::SelectedNames() const {
    QStringList names;
    const QModelIndexList rows = list->selectionModel()->selectedRows(PatchListModel::NameColumn);
    for (const QModelIndex& row : rows)
        names.append(row.data().toString());
    return names;
}

// Selects the named patches in place of the present selection and makes the first one found the
// current row. Returns false if any name is missing from the model or hidden by the filter; the
// others are selected all the same. If none is found, the selection ends up empty.
bool LibraryWindow::Select(const QStringList& names) {
    QItemSelection selection;
    QModelIndex first;
    bool all = true;
    for (const QString& name : names) {
        const int row = model_.rowOf(name);
        const QModelIndex index =
            row < 0 ? QModelIndex() : filter_.mapFromSource(model_.index(row, 0));
        if (!index.isValid()) {
            all = false;
            continue;
        }
        if (!first.isValid())
            first = index;
        // The range spans every column, since selectedRows and isRowSelected count a row only when
        // all of its columns are selected.
        selection.select(index, index.siblingAtColumn(PatchListModel::ColumnCount - 1));
    }
    QItemSelectionModel* selectionModel = list->selectionModel();
    // NoUpdate moves the current row without touching the selection, which the next call then sets
    // as a whole.
    if (first.isValid())
        selectionModel->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first.isValid())
        list->scrollTo(first);
    return all;
}

// Remembers focus and selection by name, as row numbers mean nothing once the contents are
// replaced. The current name goes to the front because Select makes the first name it finds
// current: with B and C selected and C current, the list kept is C, B.
void LibraryWindow::contentsAboutToChange() {
    const QString current = CurrentName();
    keptFocus_ = QApplication::focusWidget();
    keptChoice_ = SelectedNames();
    keptChoice_.removeAll(current);
    if (!current.isEmpty())
        keptChoice_.prepend(current);
}

void LibraryWindow::contentsChanged() {
    Select(keptChoice_);
    keptChoice_.clear();
    fillGroups();
    updateButtons();
    // The focus is given back only if it was inside this window. This comes after updateButtons
    // because that decides whether the widget can take it: if the Delete button had the focus and
    // nothing is chosen any more, the list gets it instead.
    if (keptFocus_ && isAncestorOf(keptFocus_)) {
        if (keptFocus_->isEnabled())
            keptFocus_->setFocus();
        else
            list->setFocus();
    }
    keptFocus_.clear();
}

// Applies one change to the library file. A failure is shown here and comes back as nullopt, so
// callers just return without a message of their own.
std::optional<LibraryStore::Written>
LibraryWindow::edit(const std::function<QByteArray(const QByteArray&)>& change) {
    std::optional<LibraryStore::Written> written;
    try {
        written = LibraryStore::Edit(watcher_.path(), change);
    } catch (const std::exception& error) {
        prompts_.Error(error);
        return std::nullopt;
    }
    // Callers go on to select patches by their new names, so the list has to catch up with the
    // file before this returns.
    watcher_.checkNow(true);
    return written;
}

// Reports a finished change as one step, with the file's bytes before and after it. An edit that
// left the bytes as they were is not reported, and changed_ may be unset.
void LibraryWindow::record(const QString& text, const LibraryStore::Written& written) {
    if (changed_ && written.before != written.after)
        changed_(text, written);
}

// With the text "Delete 3 patches" and undone set, the line reads "Undid Delete 3 patches."
void LibraryWindow::SayReplayed(const QString& text, bool undone) {
    say(QStringLiteral("%1 %2.").arg(undone ? QStringLiteral("Undid") : QStringLiteral("Redid"),
                                     text));
}

void LibraryWindow::say(const QString& text) {
    statusLine->setText(text);
}

void LibraryWindow::RenameCurrent(const QString& to) {
    guarded([&] { rename(ChosenName(), to); });
}

// Must run inside guarded(), as a name that cannot be used is reported by throwing. An empty or
// unchanged name ends it quietly.
void LibraryWindow::rename(const QString& from, const QString& to) {
    if (from.isEmpty() || to == from)
        return;
    if (const QString problem = PatchNameProblem(to); !problem.isEmpty())
        throw EMorvishError(problem.toStdString());
    // The question goes by what the file holds now.
    watcher_.checkNow();
    const QString held = PatchLibrary::HeldName(watcher_.bytes(), to);
    // Changing only the case, "Lead" to "lead", asks nothing: the name found would be the patch's
    // own.
    if (!held.isEmpty() && QString::compare(from, to, Qt::CaseInsensitive) != 0) {
        // The hold ends with this block, before edit() writes the file and has the watcher check
        // it.
        const LibraryWatcher::Hold hold(&watcher_);
        if (!prompts_.AskUser(held + QLatin1String(OverwriteQuestion), 1))
            return;
    }
    const auto written =
        edit([&](const QByteArray& bytes) { return PatchLibrary::Renamed(bytes, from, to); });
    if (!written)
        return;
    // Both names are put in by a single arg call, so a "%2" inside the first name is not taken for
    // a place to fill.
    record(QStringLiteral("Rename \"%1\" to \"%2\"").arg(from, to), *written);
    // The renamed patch stays chosen and in sight, even when its new name leaves the filter.
    if (!Select({to}) && !filterBox->text().isEmpty()) {
        filterBox->clear();
        Select({to});
    }
    say(QStringLiteral("Renamed \"%1\" to \"%2\".").arg(from, to));
}

void LibraryWindow::DeleteSelected() {
    const Asking asking(*this);
    // The names are fixed before the question is asked, so the patches removed are the ones it
    // spoke of, even if the selection changes meanwhile.
    const QStringList names = SelectedNames();
    if (names.isEmpty())
        return;
    {
        const LibraryWatcher::Hold hold(&watcher_);
        const QString question = names.size() == 1
                                     ? QString::fromLatin1(DeleteOne).arg(names.front())
                                     : QString::fromLatin1(DeleteMany).arg(names.size());
        if (!prompts_.AskUser(question, 1))
            return;
    }
    const auto written =
        edit([&](const QByteArray& bytes) { return PatchLibrary::Removed(bytes, names); });
    if (!written)
        return;
    const QString what = names.size() == 1 ? QStringLiteral("\"%1\"").arg(names.front())
                                           : QStringLiteral("%1 patches").arg(names.size());
    record(QStringLiteral("Delete ") + what, *written);
    say(QStringLiteral("Deleted %1.").arg(what));
}

void LibraryWindow::DuplicateCurrent() {
    const Asking asking(*this);
    const QString name = ChosenName();
    if (name.isEmpty())
        return;
    // Filled in by Duplicated while the edit runs. If it is still empty afterwards there is no
    // copy to select, and no step or message follows.
    QString copy;
    const auto written =
        edit([&](const QByteArray& bytes) { return PatchLibrary::Duplicated(bytes, name, &copy); });
    if (!written)
        return;
    if (!copy.isEmpty()) {
        record(QStringLiteral("Duplicate \"%1\" as \"%2\"").arg(name, copy), *written);
        Select({copy});
        say(QStringLiteral("Duplicated \"%1\" as \"%2\".").arg(name, copy));
    }
}

void LibraryWindow::ImportClick() {
    const Asking asking(*this);
    QString path;
    {
        const LibraryWatcher::Hold hold(&watcher_);
        path = questions_.ChooseLibraryFile(false);
    }
    if (path.isEmpty())
        return;
    const auto bytes = IniFile::ReadBytes(path);
    // No value means the file could not be read; a file that was read but has no patch section is
    // told apart below, with a message of its own.
    if (!bytes) {
        prompts_.Error(QString::fromLatin1(NotRead).arg(Native(path)));
        return;
    }
    if (!PatchLibrary::IsLibrary(*bytes)) {
        prompts_.Error(QString::fromLatin1(NoLibrary).arg(Native(path)));
        return;
    }
    mergeInto(watcher_.path(), PatchLibrary::Read(*bytes), QStringLiteral("Imported"));
}

void LibraryWindow::ExportClick() {
    const Asking asking(*this);
    // The patches are copied out of the model before the file dialog opens, so what is exported
    // does not depend on rows that may move while it is open. Names no longer in the model are
    // passed over.
    std::vector<PatchLibrary::Patch> chosen;
    for (const QString& name : SelectedNames())
        if (const int row = model_.rowOf(name); row >= 0)
            chosen.push_back(model_.patch(row));
    if (chosen.empty())
        return;
    QString path;
    {
        const LibraryWatcher::Hold hold(&watcher_);
        path = questions_.ChooseLibraryFile(true);
    }
    if (path.isEmpty())
        return;
    // Compared as absolute paths, so that a relative spelling of the library's own path is
    // recognised too.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(watcher_.path()).absoluteFilePath()) {
        prompts_.Error(QLatin1String(SameFile));
        return;
    }
    // A target that gives no bytes, such as a file yet to be created, is judged as empty content.
    if (!PatchLibrary::CanExportInto(IniFile::ReadBytes(path).value_or(QByteArray()))) {
        prompts_.Error(QString::fromLatin1(NoExportTarget).arg(Native(path)));
        return;
    }
    mergeInto(path, chosen, QStringLiteral("Exported"));
}

// Shared by import and export, which differ only in the target. An empty exportFile marks the
// target as the library itself, and this decides both how the clash question is worded and whether
// a step is recorded.
void LibraryWindow::mergeInto(const QString& path, const std::vector<PatchLibrary::Patch>& incoming,
                              const QString& done) {
    // The questions name the patch as the target spells it, and a target other than the
    // library itself by its file.
    const QString exportFile = path == watcher_.path() ? QString() : Native(path);
    PatchLibrary::MergeResult result;
    LibraryStore::Written written;
    try {
        result = LibraryStore::Merge(
            path, incoming,
            [&](const QString&, const QString& held) {
                // A change of the file while the question is open is taken in after it.
                const LibraryWatcher::Hold hold(&watcher_);
                return questions_.AskClash(held, exportFile);
            },
            &written);
    } catch (const std::exception& error) {
        prompts_.Error(error);
        return;
    }
    if (result.cancelled)
        return;
    watcher_.checkNow(true);
    // For 3 new, 1 replaced, 1 kept under a new name and 2 skipped, taken is 5: "Imported 5
    // patches: 3 new, 1 replaced, 1 under new names, 2 skipped."
    const int taken = result.added + result.replaced + result.keptBoth;
    // An export writes another file: only a change of the library is a step.
    if (exportFile.isEmpty())
        record(taken == 1 ? QStringLiteral("Import 1 patch")
                          : QStringLiteral("Import %1 patches").arg(taken),
               written);
    say(QString::fromLatin1(MergeSummary)
            .arg(done)
            .arg(taken)
            .arg(result.added)
            .arg(result.replaced)
            .arg(result.keptBoth)
            .arg(result.skipped));
    if (!result.invalid.isEmpty()) {
        const LibraryWatcher::Hold hold(&watcher_);
        prompts_.AskUser(QString::fromLatin1(InvalidSummary).arg(result.invalid.join('\n')), 0);
    }
}

void LibraryWindow::RecallClick() {
    const QString name = ChosenName();
    if (name.isEmpty() || groupBox->currentIndex() < 0)
        return;
    // The group's index comes from the item data because fillGroups reorders the items, so the
    // position in the box is not the index.
    const int group = groupBox->currentData().toInt();
    guarded([&] {
        // If the recall throws, the line below is skipped and the status does not claim a success.
        recall_(name, group);
        say(QStringLiteral("Recalled \"%1\" into %2.").arg(name, Caption(group)));
    });
}

// Rebuilds the group list for the chosen patch, groups of its kind first and the rest after them,
// each part in its original order. If only group 1 of three fits, the order is 1, 0, 2. With no
// patch chosen the kind counts as Other.
void LibraryWindow::fillGroups() {
    const int chosen = groupBox->currentIndex() >= 0 ? groupBox->currentData().toInt() : -1;
    const int row = model_.rowOf(ChosenName());
    const auto kind = row >= 0 ? model_.kind(row) : PatchLibrary::Kind::Other;
    const int count = static_cast<int>(ParameterMap::groups().size());
    std::vector<int> order;
    for (int pass = 0; pass < 2; ++pass)
        for (int g = 0; g < count; ++g)
            if ((PatchLibrary::KindOfGroup(g) == kind) == (pass == 0))
                order.push_back(g);
    // Clearing and refilling moves the box's current index several times; the blocker keeps those
    // passing states from being signalled.
    const QSignalBlocker blocker(groupBox);
    groupBox->clear();
    for (const int g : order)
        groupBox->addItem(Caption(g), g);
    // The group chosen before stays when it fits; otherwise the first of the patch's kind.
    const int keep = groupBox->findData(chosen);
    // The test of keep comes first so that KindOfGroup is not called with -1 when no group was
    // chosen before.
    const bool fits = keep >= 0 && PatchLibrary::KindOfGroup(chosen) == kind;
    // For a patch of kind Other the earlier group stays even though its kind differs, or the first
    // is taken if there was none.
    groupBox->setCurrentIndex(fits || kind == PatchLibrary::Kind::Other ? std::max(keep, 0) : 0);
}

void LibraryWindow::updateButtons() {
    // The commands act on the chosen patches only: with none chosen there is nothing to act on.
    const bool selected = list->selectionModel()->hasSelection();
    // The import button is not in this list because importing needs no chosen patch.
    for (QPushButton* b : {recallButton, renameButton, deleteButton, duplicateButton, exportButton})
        b->setEnabled(selected);
}
