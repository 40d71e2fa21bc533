/*
 * Puts the program's questions to the user in modal Qt boxes and turns the button pressed into the
 * plain values of the Prompts interface. Each box takes its parent from BoxParent and blocks until
 * it is closed, so the answer is simply the return value.
 */
#include "BoxPrompts.h"

#include "core/ProgramName.h"
#include "core/SetupFile.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

// qobject_cast gives null both for a null object and for one that is not a widget. Either way the
// active window is used, which is null itself when no window of the program is active.
QWidget* BoxParent(const AskingWindow& asking) {
    if (auto* window = qobject_cast<QWidget*>(asking.Window()))
        return window;
    return QApplication::activeWindow();
}

void BoxPrompts::ShowError(const QString& shownText) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ProgramName), shownText,
                    QMessageBox::Ok, BoxParent(*this));
    box.exec();
}

bool BoxPrompts::AskUser(const QString& text, int kind) {
    // Kind 1 is the one real question, with No as the default so that a stray Return declines. Any
    // other kind has a single Ok button, which Escape presses too.
    if (kind == 1) {
        return QMessageBox::warning(BoxParent(*this), QStringLiteral("Warning"), text,
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    }
    return QMessageBox::information(BoxParent(*this), QStringLiteral("Information"), text,
                                    QMessageBox::Ok) == QMessageBox::Ok;
}

Prompts::SaveAnswer BoxPrompts::AskSaveChanges(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(ProgramName), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    BoxParent(*this));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    // Escape and the title bar's close button end here as well, so a box closed without an answer
    // never discards anything.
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
    // AnyFile accepts a name that does not exist yet; ExistingFile does not.
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without the suffix gets it when saving; when opening it names the file as
    // it is, since a setup saved or mailed without the suffix must still open.
    if (forSaving)
        dialog.setDefaultSuffix(QLatin1String(SetupFile::Extension));
    // A cancelled dialog gives an empty name, which callers must take as "do nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
