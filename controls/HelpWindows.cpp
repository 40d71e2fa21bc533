/*
 * Supplies the keyboard map, the placement of a window beside the main one, and the About text.
 * The map's HTML comes from two constant tables that go through one table builder. Placement is
 * split in two: the overload for widgets measures the frames and the screen, hands plain
 * rectangles to the overload that decides, and then applies the answer. The decision thus depends
 * on its three arguments alone.
 */
#include "HelpWindows.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace HelpWindows {

namespace {

struct KeyRow {
    const char* keys;
    const char* does;
};

constexpr KeyRow KeyRows[] = {
    {"Z S X D C V G B H N J M",
     "C to B of the lowest octave (white keys on the bottom row, black keys on the row above)"},
    {", L . ; /", "C to E of the next octave (the same as Q 2 W 3 E)"},
    {"Q 2 W 3 E R 5 T 6 Y 7 U", "C to B of the next octave"},
    {"I 9 O 0 P [ = ] \\", "C to G# of the octave above"},
    {"Space", "sustain pedal"},
    {"F3 / F4", "octave down / up (0 to 10; the lowest key is C2 at the start)"},
    {"F7 / F8", "transpose a semitone down / up (\u221212 to +12)"},
    {"Escape", "all notes off"},
};

// The keys that reach the fields and the other controls; none of them plays a note.
constexpr KeyRow ControlRows[] = {
    {"F6", "to the fields: the current group's first field; from a field, the next group's"},
    {"Shift+F6", "to the previous group's first field"},
    {"Shift+F10, Menu key",
     "the group menu of the focused field's group (Random, Mutate, Explore…)"},
    {"Left / Right", "previous / next field as they read, row by row, group by group"},
    {"Up / Down", "the focused field's next / previous entry (with Shift: ten entries)"},
    {"Page Up / Page Down", "ten entries up / down"},
    {"Home / End", "the first / last entry"},
    {"Keypad + / \u2212", "one entry up / down"},
    {"Tab / Shift+Tab", "the device and channel boxes, the check boxes and the library"},
    {"Return", "presses the focused button, ticks the focused box, opens the focused list"},
    {"Alt+F, E, V, M, K, L, H", "opens the File, Edit, View, MIDI, Keyboard, Library or Help menu"},
    {"Ctrl++ / Ctrl+− / Ctrl+0", "zoom in / out / actual size"},
    {"Ctrl+L", "the library window"},
    {"Ctrl+Shift+L", "MIDI learn on / off: the next knob moved is tied to the field"},
};

// `heading` goes into the HTML as it stands, so it must already be valid markup; the cells are
// escaped here.
QString tableOf(const QString& heading, std::span<const KeyRow> rows) {
    QString html = QStringLiteral("<table cellspacing='0' cellpadding='3' border='1'>"
                                  "<tr><th align='left'>Keys</th><th align='left'>%1</th></tr>")
                       .arg(heading);
    // Both cells go into one arg() call, so a % sequence in the first is not taken for a place
    // marker by the second.
    for (const KeyRow& row : rows)
        html += QStringLiteral("<tr><td><tt>%1</tt></td><td>%2</td></tr>")
                    .arg(QString::fromUtf8(row.keys).toHtmlEscaped(),
                         QString::fromUtf8(row.does).toHtmlEscaped());
    return html + QStringLiteral("</table>");
}

} // namespace

// The dialog belongs to `parent` and is returned hidden; showing and placing it is left to the
// caller.
QDialog* MakeKeyboardMap(QWidget* parent) {
    auto* window = new QDialog(parent);
    window->setObjectName(QStringLiteral("KeyboardMap"));
    window->setWindowTitle(QStringLiteral("Keyboard map"));
    window->setModal(false);

    QString html = QStringLiteral("<p>The keyboard plays the current group's instrument, two rows "
                                  "of keys over 33 semitones (US key caps).</p>");
    html += tableOf(QStringLiteral("Notes"), KeyRows);
    html += QStringLiteral("<p>Alt or Ctrl alone with a note key plays nothing. When the "
                           "window loses the focus, every held note is stopped. While the "
                           "library's name box has the focus, typing goes into the box; "
                           "anywhere else Space and the note keys play.</p>");
    html += tableOf(QStringLiteral("Fields and controls"), ControlRows);

    auto* text = new QLabel(html, window);
    text->setObjectName(QStringLiteral("KeyboardMapText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setMinimumWidth(520);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    // The Close button has the reject role, so its click arrives as rejected(). Hiding keeps the
    // dialog alive, and the same one can be shown again.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::hide);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    return window;
}

// QRect's right() and bottom() name the last pixel inside, hence the + 1 where a position follows
// from them. For a main frame 800 wide at x 100, right() is 899, and a window 300 wide on a screen
// 1920 wide goes to x 904, leaving four pixels between.
Beside PlaceBeside(const QRect& main, const QSize& size, const QRect& screen) {
    constexpr int Gap = 4;
    // The tops line up unless the window would run off the bottom: on a screen 1080 high from 0, a
    // window 400 high starts no lower than 680.
    const int top = std::clamp(main.top(), screen.top(), screen.bottom() + 1 - size.height());
    if (main.right() + Gap + size.width() <= screen.right() + 1)
        return {{main.right() + 1 + Gap, top}, {}, false};
    if (main.left() - Gap - size.width() >= screen.left())
        return {{main.left() - Gap - size.width(), top}, {}, false};
    // Reached when neither side has room as the main window stands. With a screen 1280 wide from
    // 0, a main frame of 900 and a window of 300, the pair takes 1204, so the main window goes to
    // x 38 and the other to x 942. The main window keeps its height on the screen.
    if (main.width() + Gap + size.width() <= screen.width()) {
        // Side by side, the pair centred across the screen.
        const int left = screen.left() + (screen.width() - main.width() - Gap - size.width()) / 2;
        return {{left + main.width() + Gap, top}, {left, main.top()}, true};
    }
    const int left = std::clamp(main.left(), screen.left(), screen.right() + 1 - size.width());
    if (main.bottom() + Gap + size.height() <= screen.bottom() + 1)
        return {{left, main.bottom() + 1 + Gap}, {}, false};
    if (main.top() - Gap - size.height() >= screen.top())
        return {{left, main.top() - Gap - size.height()}, {}, false};
    return {{screen.right() + 1 - size.width(), screen.top()}, {}, false};
}

void PlaceBeside(QWidget* window, QWidget* main) {
    const QScreen* screen = main->screen();
    if (!screen)
        return;
    // The size has to be settled before it is measured, as the choice of place depends on it. A
    // window of 540 by 700 then counts as at least 548 by 727.
    window->adjustSize();
    // Before the first show the frame is not known: the usual title bar and border stand in.
    const QSize size = window->frameGeometry().size().expandedTo(window->size() + QSize(8, 27));
    const Beside place = PlaceBeside(main->frameGeometry(), size, screen->availableGeometry());
    // `mainMovesTo` holds a position only when `mainMoves` is set. move() places the frame's
    // corner, which matches the frame sizes used for the choice.
    if (place.mainMoves)
        main->move(place.mainMovesTo);
    window->move(place.topLeft);
}

// MORVISH_VERSION must expand to a plain character string. The list of libraries is written by
// hand and has to follow what the program links.
QString AboutText() {
    return QStringLiteral(
               "<h3>Morvish pad %1</h3>"
               "<p>An editor and patch library for the EA-1 and ER-1 synthesizers.</p>"
               "<p>Licensed under the GNU General Public License, version 3 or later.</p>"
               "<p>It uses these libraries:</p><ul>"
               "<li>Qt 6 (LGPL-3.0)</li>"
               "<li>RtMidi (MIT-style)</li>"
               "<li>JACK (LGPL-2.1)</li>"
               "<li>readerwriterqueue (BSD)</li></ul>")
        .arg(QLatin1String(MORVISH_VERSION));
}

} // namespace HelpWindows
