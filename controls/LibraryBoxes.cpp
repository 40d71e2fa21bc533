/*
 * Puts the library's two questions to the user in modal dialogs: what to do when a patch name is
 * already held, and which file to import from or export to. Each method runs its dialog to the end
 * and turns the outcome into a plain value, so a dismissed dialog comes back as a cancelling
 * answer or an empty path.
 */
#include "LibraryBoxes.h"

#include "controls/BoxPrompts.h"
#include "core/ProgramName.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

PatchLibrary::ClashAnswer LibraryBoxes::AskClash(const QString& held, const QString& exportFile) {
    using PatchLibrary::Clash;
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(ProgramName),
                    ClashText(held, exportFile), QMessageBox::NoButton, BoxParent(*this));
    QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    QPushButton* both = box.addButton(QStringLiteral("&Keep both"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QStringLiteral("&Skip"), QMessageBox::RejectRole);
    box.addButton(QMessageBox::Cancel);
    replace->setAccessibleName(QStringLiteral("Replace the patch held there"));
    both->setAccessibleName(QStringLiteral("Keep both, the new one under a numbered name"));
    skip->setAccessibleName(QStringLiteral("Skip this patch"));
    // The box takes ownership of the check box in setCheckBox, so its state has to be read before
    // the box goes out of scope.
    auto* forAll = new QCheckBox(QStringLiteral("Do the same for &all other names"));
    box.setCheckBox(forAll);
    // Return on its own keeps both patches, the choice that neither replaces one nor leaves one
    // out.
    box.setDefaultButton(both);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == replace)
        return {Clash::Replace, forAll->isChecked(), false};
    if (clicked == both)
        return {Clash::KeepBoth, forAll->isChecked(), false};
    if (clicked == skip)
        return {Clash::Skip, forAll->isChecked(), false};
    // Cancel, Escape and closing the box all end here, as none of them is one of the three buttons
    // compared above; only this answer sets the third field.
    return {Clash::Skip, false, true};
}

QString LibraryBoxes::ChooseLibraryFile(bool forExport) {
    const QString filter = QStringLiteral("Patch libraries (*.lib);;All files (*)");
    QFileDialog dialog(BoxParent(*this),
                       forExport ? QStringLiteral("Export patches")
                                 : QStringLiteral("Import patches"),
                       QString(), filter);
    dialog.setAcceptMode(forExport ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forExport ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // An existing file takes the exported patches beside its own: nothing is overwritten.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // A name typed without an extension gets this one: "bank" becomes "bank.lib".
    dialog.setDefaultSuffix(QStringLiteral("lib"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
