#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QObject;

// The File menu: New, Open..., Open Recent ▸ the recent setups, Save, Save As..., Quit, with
// their shortcuts. Each item runs the command it is given.
class FileMenu {
public:
    struct Commands {
        std::function<void()> newSetup, open, save, saveAs, quit;
        std::function<void(const QString& fileName)> openRecent;
    };
    struct Items {
        QAction* New = nullptr;
        QAction* Open = nullptr;
        QMenu* Recent = nullptr;
        QAction* Save = nullptr;
        QAction* SaveAs = nullptr;
        QAction* Quit = nullptr;
    };

    // Adds the menu to `bar`; the items' connections end with `context`.
    static Items Build(QMenuBar* bar, QObject* context, const Commands& commands);
    // Names the recent menu's items "&1 <path>" after the list, latest first; the menu is
    // disabled while the list is empty.
    static void ShowRecent(QMenu* recent, const QStringList& fileNames);
};
