// The File menu: setups, the values of all fields of both instruments kept in a file. The
// devices and channels are not part of a setup; they stay in the settings.
#include "Unit1.h"

#include "core/HandlerErrors.h"
#include "core/StoredSettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include <exception>

namespace {

constexpr const char* SaveChangesQuestion = "Save changes to %1?";
constexpr const char* RecentMissing =
    "The setup %1 is no longer there; it is taken off the recent setups";

QByteArray recentKey(int index) {
    return QByteArray(StoredSettings::KeyRecentSetupPrefix) + QByteArray::number(index + 1);
}

} // namespace

void TForm1::buildFileMenu() {
    QMenu* file = MainMenu->addMenu(QStringLiteral("&File"));
    NewAction = file->addAction(QStringLiteral("New"));
    NewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(NewAction, &QAction::triggered, this, guarded([this] { NewClick(); }));
    OpenAction = file->addAction(QStringLiteral("Open..."));
    OpenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(OpenAction, &QAction::triggered, this, guarded([this] { OpenClick(); }));
    RecentMenu = file->addMenu(QStringLiteral("Open Recent"));
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    // A fixed set of items, named and shown as the list changes: an item is never deleted
    // while its own command runs, which changes the list.
    for (int i = 0; i < StoredSettings::RecentSetupCount; ++i) {
        QAction* item = RecentMenu->addAction(QString());
        item->setVisible(false);
        connect(item, &QAction::triggered, this,
                guarded([this, item] { OpenRecentClick(item->data().toString()); }));
    }
    file->addSeparator();
    SaveAction = file->addAction(QStringLiteral("Save"));
    SaveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(SaveAction, &QAction::triggered, this, guarded([this] { SaveClick(); }));
    SaveAsAction = file->addAction(QStringLiteral("Save As..."));
    SaveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(SaveAsAction, &QAction::triggered, this, guarded([this] { SaveAsClick(); }));
    file->addSeparator();
    QuitAction = file->addAction(QStringLiteral("Quit"));
    QuitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(QuitAction, &QAction::triggered, this, [this] { close(); });

    // The modified mark follows the setup; the title itself changes only with the file in use.
    connect(&setup_, &SetupState::modifiedChanged, this, &QWidget::setWindowModified);
    showRecentSetups();
}

void TForm1::showSetupState() {
    // While a sound is held as A, the title names the sound heard: "Hearing B (edited) — Morvish
    // pad", "song.morvish — hearing A — Morvish pad". The program's name stays last, as the
    // desktop expects.
    const QString status = compare_.Status();
    const QString caption = QLatin1String(Caption);
    if (setup_.Path().isEmpty()) {
        setWindowTitle(status.isEmpty()
                           ? caption
                           : QStringLiteral("Hearing %1 \u2014 %2").arg(status, caption));
        setWindowModified(false);
        return;
    }
    const QString heard =
        status.isEmpty() ? QString() : QStringLiteral("hearing %1 \u2014 ").arg(status);
    setWindowTitle(QStringLiteral("%1[*] \u2014 %2%3")
                       .arg(QFileInfo(setup_.Path()).fileName(), heard, caption));
    setWindowModified(SetupModified());
}

bool TForm1::askToSaveChanges() {
    if (!SetupModified())
        return true;
    const QString question =
        QString::fromLatin1(SaveChangesQuestion).arg(QFileInfo(setup_.Path()).fileName());
    switch (prompts_->AskSaveChanges(question)) {
    case Prompts::SaveAnswer::Save:
        try {
            saveTo(setup_.Path());
            return true;
        } catch (const std::exception& error) {
            prompts_->Error(error);
            return false;
        }
    case Prompts::SaveAnswer::Discard:
        return true;
    case Prompts::SaveAnswer::Cancel:
        break;
    }
    return false;
}

void TForm1::NewClick() {
    endOpenDrag();
    if (!askToSaveChanges())
        return;
    setup_.New();
    showSetupState();
}

void TForm1::OpenClick() {
    endOpenDrag();
    if (!askToSaveChanges())
        return;
    const QString suggested = setup_.Path().isEmpty() ? QString() : QFileInfo(setup_.Path()).path();
    const QString fileName = prompts_->ChooseSetupFile(false, suggested);
    if (fileName.isEmpty())
        return;
    openSetupFile(fileName);
}

void TForm1::OpenSetup(const QString& fileName) {
    endOpenDrag();
    if (askToSaveChanges())
        openSetupFile(fileName);
}

void TForm1::openSetupFile(const QString& fileName) {
    setup_.Open(fileName);
    showSetupState();
    rememberRecent(setup_.Path());
    // The instruments take the opened sound as Send all groups sends it; a failed send ends it
    // with one error box, and the window keeps the file's values.
    SendAllGroupsClick();
}

void TForm1::OpenRecentClick(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) {
        forgetRecent(fileName);
        prompts_->Error(QString::fromLatin1(RecentMissing).arg(SetupFile::ShownPath(fileName)));
        return;
    }
    OpenSetup(fileName);
}

void TForm1::OpenSetupAtStart(const QString& fileName) {
    HandlerErrors::Guard(*prompts_, [&] { OpenSetup(fileName); });
}

bool TForm1::SaveClick() {
    if (setup_.Path().isEmpty())
        return SaveAsClick();
    endOpenDrag();
    saveTo(setup_.Path());
    return true;
}

bool TForm1::SaveAsClick() {
    endOpenDrag();
    const QString suggested =
        setup_.Path().isEmpty()
            ? QStringLiteral("untitled.%1").arg(QLatin1String(SetupFile::Extension))
            : setup_.Path();
    const QString fileName = prompts_->ChooseSetupFile(true, suggested);
    if (fileName.isEmpty())
        return false;
    saveTo(fileName);
    return true;
}

void TForm1::saveTo(const QString& fileName) {
    setup_.Save(fileName);
    showSetupState();
    rememberRecent(setup_.Path());
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (askToSaveChanges())
        event->accept();
    else
        event->ignore();
}

// ---------------------------------------------------------------- recent setups

void TForm1::restoreRecentSetups() {
    recentSetups_.clear();
    if (!settingsStore)
        return;
    for (int i = 0; i < StoredSettings::RecentSetupCount; ++i) {
        const QString path = settingsStore->ReadString(recentKey(i).constData());
        if (!path.isEmpty() && !recentSetups_.contains(path))
            recentSetups_.append(path);
    }
    showRecentSetups();
}

void TForm1::takeStoredRecent() {
    // Another copy of the program may have changed the list since: its setups stay on it.
    if (!settingsStore || destroyed_)
        return;
    settingsStore->Save();
    restoreRecentSetups();
}

void TForm1::rememberRecent(const QString& fileName) {
    takeStoredRecent();
    recentSetups_.removeAll(fileName);
    recentSetups_.prepend(fileName);
    while (recentSetups_.size() > StoredSettings::RecentSetupCount)
        recentSetups_.removeLast();
    showRecentSetups();
}

void TForm1::forgetRecent(const QString& fileName) {
    takeStoredRecent();
    recentSetups_.removeAll(fileName);
    showRecentSetups();
}

void TForm1::showRecentSetups() {
    if (!RecentMenu)
        return;
    const QList<QAction*> items = RecentMenu->actions();
    for (int i = 0; i < items.size(); ++i) {
        QAction* item = items[i];
        const bool used = i < recentSetups_.size();
        item->setVisible(used);
        item->setData(used ? recentSetups_[i] : QString());
        QString shown = used ? SetupFile::ShownPath(recentSetups_[i]) : QString();
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        item->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
    }
    RecentMenu->setEnabled(!recentSetups_.isEmpty());
    if (!settingsStore || destroyed_)
        return;
    for (int i = 0; i < StoredSettings::RecentSetupCount; ++i)
        settingsStore->WriteString(recentKey(i).constData(),
                                   i < recentSetups_.size() ? recentSetups_[i] : QString());
}
