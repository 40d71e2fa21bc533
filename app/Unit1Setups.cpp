// The File menu: setups, the values of all fields of both instruments kept in a file. The
// devices and channels are not part of a setup; they stay in the settings. The commands and the
// recent list are SetupCommands'; the menu is FileMenu's.
#include "Unit1.h"

#include "controls/FileMenu.h"
#include "core/HandlerErrors.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>

SetupCommands::Hooks TForm1::setupHooks() {
    return {[this] { endOpenDrag(); }, [this] { showSetupState(); },
            // The instruments take the opened sound as Send all groups sends it; a failed send
            // ends it with one error box, and the window keeps the file's values.
            [this] { SendAllGroupsClick(); },
            [this] {
                if (RecentMenu)
                    FileMenu::ShowRecent(RecentMenu, setups_.Recent());
            }};
}

void TForm1::buildFileMenu() {
    const FileMenu::Items items = FileMenu::Build(
        MainMenu, this,
        {guarded([this] { NewClick(); }), guarded([this] { OpenClick(); }),
         guarded([this] { SaveClick(); }), guarded([this] { SaveAsClick(); }), [this] { close(); },
         [this](const QString& fileName) {
             HandlerErrors::Guard(*prompts_, [&] { OpenRecentClick(fileName); });
         }});
    NewAction = items.New;
    OpenAction = items.Open;
    RecentMenu = items.Recent;
    SaveAction = items.Save;
    SaveAsAction = items.SaveAs;
    QuitAction = items.Quit;

    // The modified mark follows the setup; the title itself changes only with the file in use.
    connect(&setup_, &SetupState::modifiedChanged, this, &QWidget::setWindowModified);
    FileMenu::ShowRecent(RecentMenu, setups_.Recent());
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

void TForm1::NewClick() {
    setups_.New();
}

void TForm1::OpenClick() {
    setups_.Open();
}

void TForm1::OpenSetup(const QString& fileName) {
    setups_.OpenFile(fileName);
}

void TForm1::OpenRecentClick(const QString& fileName) {
    setups_.OpenRecent(fileName);
}

// There is no menu action around this call to catch errors, so it brings its own guard and an
// unreadable file ends in an error box.
void TForm1::OpenSetupAtStart(const QString& fileName) {
    HandlerErrors::Guard(*prompts_, [&] { OpenSetup(fileName); });
}

bool TForm1::SaveClick() {
    return setups_.Save();
}

bool TForm1::SaveAsClick() {
    return setups_.SaveAs();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (setups_.AskToSaveChanges())
        event->accept();
    else
        event->ignore();
}
