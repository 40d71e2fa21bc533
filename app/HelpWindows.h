#pragma once

#include <QString>

class QDialog;
class QWidget;

// The windows of the Help menu.
namespace HelpWindows {

// The computer keyboard's keys and what they play, as a small window of its own that stays
// open beside the main window.
QDialog* MakeKeyboardMap(QWidget* parent);

// The program's name and version, its licence and those of the libraries it uses.
QString AboutText();

} // namespace HelpWindows
