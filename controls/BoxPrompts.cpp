#include "BoxPrompts.h"

#include "core/ProgramName.h"
#include "core/SetupFile.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// Room in a title bar beside its text: the window manager's buttons, icon and margins.
constexpr int TitleBarRoom = 150;

// The window manager shows a box's title with the program's name after it ("Warning — Morvish
// pad"), in a font often larger and bolder than the box's own; a box narrower than that cuts the
// title short. The box is made wide enough to show it whole.
void FitTitle(QMessageBox& box) {
    QString shown = box.windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !shown.endsWith(program))
        shown += QStringLiteral(" \u2014 ") + program;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(shown) * 5 / 4 + TitleBarRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

bool Ask(QMessageBox::Icon icon, const QString& title, const QString& text,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault,
         QMessageBox::StandardButton yes, QWidget* parent) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(byDefault);
    FitTitle(box);
    return box.exec() == yes;
}

} // namespace

QWidget* BoxParent(const AskingWindow& asking) {
    if (auto* window = qobject_cast<QWidget*>(asking.Window()))
        return window;
    return QApplication::activeWindow();
}

void BoxPrompts::ShowError(const QString& shownText) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ProgramName), shownText,
                    QMessageBox::Ok, BoxParent(*this));
    FitTitle(box);
    box.exec();
}

bool BoxPrompts::AskUser(const QString& text, int kind) {
    if (kind == 1)
        return Ask(QMessageBox::Warning, QStringLiteral("Warning"), text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Yes,
                   BoxParent(*this));
    return Ask(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok,
               QMessageBox::Ok, QMessageBox::Ok, BoxParent(*this));
}

Prompts::SaveAnswer BoxPrompts::AskSaveChanges(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(ProgramName), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    BoxParent(*this));
    box.setDefaultButton(QMessageBox::Save);
    FitTitle(box);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    default:
        return SaveAnswer::Cancel;
    }
}

QString BoxPrompts::ChooseSetupFile(bool forSaving, const QString& suggested) {
    const QString filter = QStringLiteral("Morvish pad setups (*.%1);;All files (*)")
                               .arg(QLatin1String(SetupFile::Extension));
    QFileDialog dialog(BoxParent(*this),
                       forSaving ? QStringLiteral("Save setup") : QStringLiteral("Open setup"),
                       suggested, filter);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without the suffix gets it when saving; when opening it names the file as
    // it is, since a setup saved or mailed without the suffix must still open.
    if (forSaving)
        dialog.setDefaultSuffix(QLatin1String(SetupFile::Extension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
