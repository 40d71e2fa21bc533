/*
 * Lays out a small dialog with one drop-down for the controller's input, a note on what its
 * messages do and a Close button. The drop-down starts empty and no pick is handled here: both are
 * left to the code that reaches it through InputBox.
 */
#include "ControllerInputWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ControllerInputWindow::ControllerInputWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ControllerWindow"));
    setWindowTitle(QStringLiteral("Controller"));
    InputBox = new QComboBox(this);
    InputBox->setObjectName(QStringLiteral("controllerbox"));
    InputBox->setAccessibleName(QStringLiteral("Controller input"));
    InputBox->setMinimumWidth(320);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Controller &input:"), InputBox);
    auto* note = new QLabel(QStringLiteral("Its messages move the fields tied to its controls "
                                           "(MIDI ▸ Learn) and go nowhere else."),
                            this);
    note->setWordWrap(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(close, 0, Qt::AlignRight);
}
