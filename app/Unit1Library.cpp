// The main window's side of the patch library beyond the store and recall buttons: the library
// window, the name list following the file, and the status line that says what a store or a
// recall did.
#include "Unit1.h"

#include "app/HelpWindows.h"
#include "app/LibraryBoxes.h"
#include "controls/LibraryWindow.h"
#include "controls/TParamGroup.h"
#include "core/IniFile.h"
#include "core/LibraryStore.h"
#include "core/LibraryWatcher.h"
#include "core/PatchNameOrder.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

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
    libraryWatcher_ = new LibraryWatcher(LibraryPath(), this);
    connect(libraryWatcher_, &LibraryWatcher::changed, this, &TForm1::libraryChanged);
}

void TForm1::libraryChanged(const QByteArray& bytes) {
    QStringList names = IniText::KeyNames(bytes, QLatin1String(LibraryStore::Section));
    SortPatchNames(names);
    QStringList listed;
    listed.reserve(ea1synth12->count());
    for (int i = 0; i < ea1synth12->count(); ++i)
        listed.append(ea1synth12->itemText(i));
    if (names == listed)
        return;
    // The typed text and the picked name stay as they are while the list is replaced.
    const QSignalBlocker blocker(ea1synth12);
    const QString typed = ea1synth12->currentText();
    const int selected = nameTyped_ ? -1 : ea1synth12->currentIndex();
    const QString selectedName = selected >= 0 ? ea1synth12->itemText(selected) : QString();
    ea1synth12->clear();
    ea1synth12->addItems(names);
    ea1synth12->setCurrentIndex(selected >= 0 ? ea1synth12->findText(selectedName, Qt::MatchExactly)
                                              : -1);
    ea1synth12->setEditText(typed);
}

void TForm1::ManageLibraryClick() {
    if (!LibraryManager) {
        LibraryManager = new LibraryWindow(
            *libraryWatcher_, *prompts_, *libraryQuestions_,
            [this](const QString& name, int group) {
                RecallNamed(name, Groups[static_cast<std::size_t>(group)]);
            },
            this);
        LibraryManager->setWindowFlag(Qt::Window);
        // Undo and redo of the program's steps (a recall among them) work from it as from here.
        LibraryManager->addActions({UndoAction, RedoAction});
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
    bool found = false;
    {
        const ParameterModel::Transaction step(
            model_, QStringLiteral("Recall %1 into %2").arg(name, group->title()));
        found = RecallPatch(name, group);
    }
    sayLibrary(found ? QStringLiteral("Recalled \"%1\" into %2.").arg(name, group->title())
                     : QStringLiteral("The library holds no patch \"%1\".").arg(name));
}

void TForm1::sayLibrary(const QString& text) {
    if (LibraryStatus)
        LibraryStatus->setText(text);
}
