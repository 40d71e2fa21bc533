/*
 * Builds the key map dialog and the about text, both as HTML. The map's rows come from a constant
 * table that a loop turns into table rows, between a fixed introduction and closing notes. The
 * dialog is returned without being shown and belongs to the parent given, so showing it is left to
 * the caller.
 */
#include "HelpWindows.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace HelpWindows {

namespace {

struct KeyRow {
    const char* keys;
    const char* does;
};

// Plain UTF-8 text, not HTML: the loop in MakeKeyboardMap escapes it, so markup written here would
// show as typed.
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

} // namespace

QDialog* MakeKeyboardMap(QWidget* parent) {
    auto* window = new QDialog(parent);
    window->setObjectName(QStringLiteral("KeyboardMap"));
    window->setWindowTitle(QStringLiteral("Keyboard map"));
    window->setModal(false);

    QString html = QStringLiteral("<p>The keyboard plays the current group's instrument, two rows "
                                  "of keys over 33 semitones (US key caps).</p>"
                                  "<table cellspacing='0' cellpadding='3' border='1'>"
                                  "<tr><th align='left'>Keys</th><th align='left'>Notes</th></tr>");
    // One arg call fills both places in a single pass, so a percent sign and digit in a key text
    // would not be taken for a place to fill.
    for (const KeyRow& row : KeyRows)
        html += QStringLiteral("<tr><td><tt>%1</tt></td><td>%2</td></tr>")
                    .arg(QString::fromUtf8(row.keys).toHtmlEscaped(),
                         QString::fromUtf8(row.does).toHtmlEscaped());
    html += QStringLiteral("</table><p>Alt or Ctrl alone with a note key plays nothing. When the "
                           "window loses the focus, every held note is stopped. While the "
                           "library's name box has the focus, typing goes into the box.</p>");

    auto* text = new QLabel(html, window);
    text->setObjectName(QStringLiteral("KeyboardMapText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setMinimumWidth(520);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    // The Close button has the reject role, so its click arrives as rejected. Hiding keeps the
    // dialog alive to be shown again.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::hide);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    return window;
}

// The version is read as Latin-1, so MORVISH_VERSION must keep to that character set.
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
