// The main window's side of the patch library beyond the store and recall buttons: the library
// window, the name list following the file, and the status line that says what a store or a
// recall did.
#include "Unit1.h"

#include "controls/EditHistory.h"
#include "controls/EditorPanel.h"
#include "controls/HelpWindows.h"
#include "controls/LibraryBoxes.h"
#include "controls/LibraryWindow.h"
#include "controls/TParamGroup.h"
#include "core/IniFile.h"
#include "core/LibraryStep.h"
#include "core/LibraryStore.h"
#include "core/LibraryWatcher.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTreeView>

#include <utility>

namespace {

// The free corner left of the library box, where the status line stands.
const QRect StatusPlace(6, 436, 204, 80);

} // namespace

void TForm1::buildLibraryMenu(QMenuBar* bar) {
    QMenu* library = bar->addMenu(QStringLiteral("&Library"));
    ManageLibraryAction = library->addAction(QStringLiteral("Manage…"));
    ManageLibraryAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(ManageLibraryAction, &QAction::triggered, this,
            guarded([this] { ManageLibraryClick(); }));

    LibraryStatus = new QLabel(LayoutArea);
    LibraryStatus->setObjectName(QStringLiteral("LibraryStatus"));
    LibraryStatus->setAccessibleName(QStringLiteral("Library status"));
    LibraryStatus->setGeometry(StatusPlace);
    LibraryStatus->setWordWrap(true);
    LibraryStatus->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
}

void TForm1::UseLibraryQuestions(LibraryQuestions* questions) {
    libraryQuestions_ = questions;
}

void TForm1::startLibraryWatch() {
    if (!libraryQuestions_) {
        ownLibraryQuestions_ = std::make_unique<LibraryBoxes>();
        libraryQuestions_ = ownLibraryQuestions_.get();
    }
    patches_ = new PatchListModel(this);
    ea1synth12->setModel(patches_);
    ea1synth12->setModelColumn(PatchListModel::NameColumn);
    ea1synth12->setCurrentIndex(-1);
    connect(patches_, &PatchListModel::contentsAboutToChange, this, &TForm1::keepNameBoxChoice);
    connect(patches_, &PatchListModel::contentsChanged, this, &TForm1::restoreNameBoxChoice);

    libraryWatcher_ = new LibraryWatcher(LibraryPath(), this);
    connect(libraryWatcher_, &LibraryWatcher::changed, this, &TForm1::libraryChanged);
    library_.Use(*libraryFile, *libraryWatcher_);
    const QByteArray bytes = libraryWatcher_->bytes();
    if (bytes.size() <= LibraryReadAtOnce) {
        patches_->setFile(bytes);
        return;
    }
    // Sorted on another thread once the window is up, so that it takes no time from the start;
    // what needs the names sooner reads them at once (takeLibrary).
    libraryToRead_ = bytes;
    QTimer::singleShot(0, this, [this] { startLibraryRead(); });
}

void TForm1::startLibraryRead() {
    if (libraryToRead_.isNull())
        return; // taken already
    // The thread reads only its own copy of the bytes; the window takes the result on its own
    // thread, told through its event queue (the window waits for the thread before it goes).
    libraryRead_ =
        std::async(std::launch::async, [this, bytes = std::exchange(libraryToRead_, {})] {
            PatchListModel::Contents contents = PatchListModel::Parse(bytes);
            QMetaObject::invokeMethod(
                this, [this] { takeLibrary(); }, Qt::QueuedConnection);
            return contents;
        });
}

void TForm1::takeLibrary() {
    if (!libraryToRead_.isNull())
        patches_->setFile(std::exchange(libraryToRead_, {}));
    else if (libraryRead_.valid())
        patches_->setContents(libraryRead_.get()); // waits while the thread still sorts
}

void TForm1::libraryChanged(const QByteArray& bytes) {
    // What waits to be read, or the thread sorts, is older than these bytes.
    libraryToRead_ = QByteArray();
    if (libraryRead_.valid())
        libraryRead_.get();
    patches_->setFile(bytes);
}

void TForm1::keepNameBoxChoice() {
    // The typed text and the picked name stay as they are while the list is replaced.
    const int picked = panel_->NameTyped() ? -1 : ea1synth12->currentIndex();
    nameBoxChoice_ = {ea1synth12->currentText(),
                      picked >= 0 ? ea1synth12->itemText(picked) : QString(),
                      ea1synth12->blockSignals(true)};
}

void TForm1::restoreNameBoxChoice() {
    const int row = nameBoxChoice_.picked.isEmpty() ? -1 : patches_->rowOf(nameBoxChoice_.picked);
    const bool same = row >= 0 && patches_->name(row) == nameBoxChoice_.picked;
    ea1synth12->setCurrentIndex(same ? row : -1);
    ea1synth12->setEditText(nameBoxChoice_.typed);
    ea1synth12->blockSignals(nameBoxChoice_.signalsWereBlocked);
}

void TForm1::ManageLibraryClick() {
    takeLibrary();
    if (!LibraryManager) {
        LibraryManager = new LibraryWindow(
            *patches_, *libraryWatcher_, *prompts_, *libraryQuestions_,
            [this](const QString& name, int group) {
                RecallNamed(name, Groups[static_cast<std::size_t>(group)]);
            },
            this);
        LibraryManager->setWindowFlag(Qt::Window);
        // Undo and redo of the program's steps (a recall among them) work from it as from here.
        LibraryManager->addActions({UndoAction, RedoAction});
        // Its changes of the file are steps of that history too.
        LibraryManager->RecordChanges([this](const QString& text,
                                             const LibraryStore::Written& written) {
            const LibraryStep step(libraryWatcher_->path(), text, written.before, written.after);
            history_->PushOther(text, [this, step](bool forward) {
                forward ? step.Redo() : step.Undo();
                libraryWatcher_->checkNow(true);
                LibraryManager->SayReplayed(step.Text(), !forward);
            });
        });
    }
    // The file may have changed while no notice could reach the watcher.
    libraryWatcher_->checkNow();
    if (!LibraryManager->isVisible())
        HelpWindows::PlaceBeside(LibraryManager, this); // the fields stay in sight for a recall
    LibraryManager->show();
    LibraryManager->raise();
    LibraryManager->activateWindow();
    LibraryManager->list->setFocus();
}

void TForm1::RecallNamed(const QString& name, TParamGroup* group) {
    library_.RecallNamed(name, groupIndexOf(group));
}

void TForm1::sayLibrary(const QString& text) {
    if (LibraryStatus)
        LibraryStatus->setText(text);
}
