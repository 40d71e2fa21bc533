/*
 * Builds the File menu once and afterwards relabels its recent entries in place. Build connects
 * its items to the caller's commands and creates the recent items hidden and without a path.
 * ShowRecent stores a path in an item's data, and the handler connected in Build reads it back on
 * a click, so a changed list needs no new connections.
 */
#include "controls/FileMenu.h"

#include "core/SetupFile.h"
#include "core/StoredSettings.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// The lambda keeps its own copy of `command`, so the Commands given to Build may go away after the
// call.
QAction* addItem(QMenu* menu, const char* text, const QKeySequence& shortcut, QObject* context,
                 const std::function<void()>& command) {
    QAction* item = menu->addAction(QLatin1String(text));
    item->setShortcut(shortcut);
    QObject::connect(item, &QAction::triggered, context, [command] { command(); });
    return item;
}

} // namespace

FileMenu::Items FileMenu::Build(QMenuBar* bar, QObject* context, const Commands& commands) {
    Items items;
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    items.New =
        addItem(file, "New", QKeySequence(Qt::CTRL | Qt::Key_N), context, commands.newSetup);
    items.Open =
        addItem(file, "Open...", QKeySequence(Qt::CTRL | Qt::Key_O), context, commands.open);
    items.Recent = file->addMenu(QStringLiteral("Open Recent"));
    items.Recent->setObjectName(QStringLiteral("RecentMenu"));
    // A fixed set of items, named and shown as the list changes: an item is never deleted
    // while its own command runs, which changes the list.
    for (int i = 0; i < StoredSettings::RecentSetupCount; ++i) {
        QAction* item = items.Recent->addAction(QString());
        item->setVisible(false);
        // The path is read at the click, not captured here, so the command gets the one ShowRecent
        // stored last.
        QObject::connect(item, &QAction::triggered, context,
                         [item, open = commands.openRecent] { open(item->data().toString()); });
    }
    file->addSeparator();
    items.Save = addItem(file, "Save", QKeySequence(Qt::CTRL | Qt::Key_S), context, commands.save);
    items.SaveAs = addItem(file, "Save As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                           context, commands.saveAs);
    file->addSeparator();
    items.Quit = addItem(file, "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), context, commands.quit);
    return items;
}

// Names beyond the menu's fixed number of items are not shown.
void FileMenu::ShowRecent(QMenu* recent, const QStringList& fileNames) {
    const QList<QAction*> items = recent->actions();
    for (int i = 0; i < items.size(); ++i) {
        QAction* item = items[i];
        const bool used = i < fileNames.size();
        item->setVisible(used);
        item->setData(used ? fileNames[i] : QString());
        QString shown = used ? SetupFile::ShownPath(fileNames[i]) : QString();
        // A single & would mark a shortcut letter and vanish from the path: "R&B" has to become
        // "R&&B".
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        item->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
    }
    recent->setEnabled(!fileNames.isEmpty());
}
