/*
 * Translates a Qt key event into one key code, whatever Shift does to the symbol. Keypad keys are
 * tried first, because Qt gives them the same key values as the main block and tells them apart by
 * a modifier alone. Letters, digits and function keys follow by range, and the rest by a table in
 * which both symbols of a key share a case.
 */
#include "VirtualKey.h"

#include "core/KeyCodes.h"

#include <QKeyEvent>

namespace {

// Keys of the numeric keypad have codes of their own; Qt marks them with KeypadModifier.
std::uint16_t keypadKey(int key) {
    // Qt numbers the digits in sequence, so Key_7 becomes Numpad0 + 7.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<std::uint16_t>(KeyCode::Numpad0 + (key - Qt::Key_0));
    switch (key) {
    case Qt::Key_Asterisk:
        return KeyCode::Multiply;
    case Qt::Key_Plus:
        return KeyCode::Add;
    case Qt::Key_Minus:
        return KeyCode::Subtract;
    // The keypad's decimal key types a point or a comma, depending on the layout.
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return KeyCode::Decimal;
    case Qt::Key_Slash:
        return KeyCode::Divide;
    default:
        // Zero sends the caller on to the general table.
        return 0;
    }
}

} // namespace

std::uint16_t VirtualKeyOf(const QKeyEvent* event) {
    const int key = event->key();
    if (event->modifiers() & Qt::KeypadModifier) {
        if (const std::uint16_t code = keypadKey(key))
            return code;
        // Keypad Enter and the arrows of a keypad without Num Lock fall through.
    }
    // Qt's values for letters and digits equal their ASCII codes, as the virtual-key codes do, so
    // a cast is enough: Key_A is 0x41 with or without Shift.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<std::uint16_t>(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<std::uint16_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<std::uint16_t>(KeyCode::F1 + (key - Qt::Key_F1));
    switch (key) {
    // Shifted digits report the symbol; on a US layout each sits on its digit key.
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    // The keypad's asterisk has already returned Multiply, so this one is Shift+8.
    case Qt::Key_Asterisk:
        return '8';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    case Qt::Key_Space:
        return KeyCode::Space;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return KeyCode::Semicolon;
    case Qt::Key_Equal:
    // Likewise the plus of the main block, Shift and the equals key; the keypad's plus has
    // returned Add.
    case Qt::Key_Plus:
        return KeyCode::Equals;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return KeyCode::Comma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return KeyCode::Minus;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return KeyCode::Period;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return KeyCode::Slash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return KeyCode::Grave;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return KeyCode::BracketLeft;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return KeyCode::Backslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return KeyCode::BracketRight;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return KeyCode::Apostrophe;
    case Qt::Key_Left:
        return KeyCode::Left;
    case Qt::Key_Up:
        return KeyCode::Up;
    case Qt::Key_Right:
        return KeyCode::Right;
    case Qt::Key_Down:
        return KeyCode::Down;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyCode::Return;
    case Qt::Key_Escape:
        return KeyCode::Escape;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab.
    case Qt::Key_Backtab:
        return KeyCode::Tab;
    case Qt::Key_Backspace:
        return KeyCode::Backspace;
    default:
        return 0;
    }
}
