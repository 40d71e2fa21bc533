#pragma once

#include "core/LibraryStore.h"
#include "core/PatchLibrary.h"
#include "core/PatchListModel.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class LibraryQuestions;
class LibraryWatcher;
class Prompts;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The library window: every patch of the library file with its kind and values, a filter by
// name and kind, and the commands on the chosen patches (rename with F2, delete with the Delete
// key, duplicate, import, export, recall into a group). Each change is one write of the file;
// the list shows what the file holds: the model (the main window's, shared with its name box)
// follows the file through the watcher.
class LibraryWindow : public QDialog {
    Q_OBJECT
public:
    // Puts the patch `name` into the group at `groupIndex` (the parameter map's order).
    using Recall = std::function<void(const QString& name, int groupIndex)>;
    // A change of the library file made here, named as its undo step ("Delete 3 patches"), with
    // the file's bytes before and after it.
    using Changed = std::function<void(const QString& text, const LibraryStore::Written& written)>;

    LibraryWindow(PatchListModel& model, LibraryWatcher& watcher, Prompts& prompts,
                  LibraryQuestions& questions, Recall recall, QWidget* parent = nullptr);

    PatchListModel& Model() { return model_; }
    // Each change of the library file that a command here makes (delete, rename, duplicate,
    // import) goes to `changed`.
    void RecordChanges(Changed changed) { changed_ = std::move(changed); }
    // The status line after an undo (or a redo) of the change `text`.
    void SayReplayed(const QString& text, bool undone);
    PatchFilterModel& Filter() { return filter_; }

    // The commands act only on chosen (selected) patches. Rename, Duplicate and Recall take the
    // chosen patch: the current row when it is selected (with several selected, the one last
    // clicked or moved to), else the first selected row.
    void RenameCurrent(const QString& to);
    void DeleteSelected();
    void DuplicateCurrent();
    void ImportClick();
    void ExportClick();
    void RecallClick();

    // Chooses the patches by name (the first becomes the current one); false when one is not
    // listed.
    bool Select(const QStringList& names);
    QStringList SelectedNames() const;
    QString CurrentName() const;
    // The chosen patch the single-patch commands act on; empty when no row is selected.
    QString ChosenName() const;

    QLineEdit* filterBox = nullptr;
    QComboBox* kindBox = nullptr;
    QTreeView* list = nullptr;
    QComboBox* groupBox = nullptr;
    QPushButton* recallButton = nullptr;
    QPushButton* renameButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* duplicateButton = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* exportButton = nullptr;
    QLabel* statusLine = nullptr;

protected:
    // Down, Up and Return in the find box; Return and typed text in the list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Asking;

    QModelIndex chosenRow() const;
    // Makes the row of the list current and the only one selected.
    void chooseRow(int row);
    // Opens the chosen patch's name for editing.
    void startRename();
    // The chosen patches are chosen again once the model has read the file anew.
    void contentsAboutToChange();
    void contentsChanged();
    void rename(const QString& from, const QString& to);
    // One write of the library; what was written, or nothing after an error, which goes to the
    // error box.
    std::optional<LibraryStore::Written>
    edit(const std::function<QByteArray(const QByteArray&)>& change);
    // A change that altered the file goes to the history as the step `text`.
    void record(const QString& text, const LibraryStore::Written& written);
    // Merges `incoming` into the library at `path`, asking about clashes first; the summary
    // goes to the status line and the invalid entries to one box.
    void mergeInto(const QString& path, const std::vector<PatchLibrary::Patch>& incoming,
                   const QString& done);
    void fillGroups();
    void updateButtons();
    void say(const QString& text);
    template <class Handler> void guarded(Handler handler);

    LibraryWatcher& watcher_;
    Prompts& prompts_;
    LibraryQuestions& questions_;
    Recall recall_;
    Changed changed_;
    PatchListModel& model_;
    PatchFilterModel filter_;
    QStringList keptChoice_; // the current patch first, then the other selected ones
    // The control that had the focus before the list was read anew: a button disabled while
    // nothing was chosen would otherwise pass the focus on to the next one (Import).
    QPointer<QWidget> keptFocus_;
};
