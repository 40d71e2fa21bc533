#include "BoxPrompts.h"

#include "core/ProgramName.h"

#include <QApplication>
#include <QMessageBox>

void BoxPrompts::ShowError(const QString& shownText) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ProgramName), shownText,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool BoxPrompts::AskUser(const QString& text, int kind) {
    if (kind == 1) {
        return QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Warning"), text,
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    }
    return QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Information"),
                                    text, QMessageBox::Ok) == QMessageBox::Ok;
}
