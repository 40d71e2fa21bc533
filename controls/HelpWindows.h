#pragma once

#include <QString>

#include <QRect>
#include <QSize>

class QDialog;
class QWidget;

// The windows of the Help menu.
namespace HelpWindows {

// The computer keyboard's keys and what they play, as a small window of its own that stays
// open beside the main window.
QDialog* MakeKeyboardMap(QWidget* parent);

// Where a window of `size` (frame included) goes beside a window whose frame is `main`, on a
// screen whose free area is `screen`: to the right, else to the left; when neither side has
// room, the main window moves over so that both fit side by side (`mainMovesTo`, else it stays
// where it is); when the two cannot fit across the screen, below or above it; failing all
// that, in the screen's right corner, over as little of the main window as it can.
struct Beside {
    QPoint topLeft;
    QPoint mainMovesTo;
    bool mainMoves = false;
};
Beside PlaceBeside(const QRect& main, const QSize& size, const QRect& screen);
// Puts `window` beside `main` on main's screen, moving `main` when that makes room.
void PlaceBeside(QWidget* window, QWidget* main);

// The program's name and version, its licence and those of the libraries it uses.
QString AboutText();

} // namespace HelpWindows
