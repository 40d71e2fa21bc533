/*
 * Turns field positions into the library's hex text and back, and checks names before they become
 * library keys. A patch is plain text with no separators, so a field is found purely by its index:
 * BuildPatchString writes two digits per position and PatchPair cuts the same two out again. The
 * functions share no state. PatchPair throws on bad digits, while PatchNameProblem returns its
 * reason as text.
 */
#include "PatchString.h"

#include "core/Errors.h"
#include "core/IntegerText.h"

namespace {

constexpr const char* NameEmpty = "A patch name cannot be empty";
constexpr const char* NameOuterBlank = "A patch name cannot begin or end with a blank";
constexpr const char* NameEquals =
    "A patch name cannot contain \"=\", which the library file puts between name and value";
constexpr const char* NameControl =
    "A patch name cannot contain line breaks, tabs or other control characters";
constexpr const char* NameLeading = "A patch name cannot begin with \";\", \"[\" or \"#\", which "
                                    "the library file would read as a comment or a section";
constexpr const char* NameCharacter =
    "A patch name cannot contain the character \"%1\": the library file holds 8-bit text only";

// A control character in a hand-edited value would cut or garble the error text ("\0" ends
// it); it is shown as '?'.
QString Printable(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return text;
}

} // namespace

QString BuildPatchString(std::span<const int> positions) {
    QString text;
    text.reserve(static_cast<qsizetype>(positions.size()) * 2);
    // The padding keeps later pairs in their places: 5 becomes "05" and 127 becomes "7F", so {5,
    // 127} gives "057F".
    for (const int position : positions)
        text += QString::number(position, 16).toUpper().rightJustified(2, u'0');
    return text;
}

std::optional<int> PatchPair(const QString& value, int k) {
    const qsizetype begin = 2 * static_cast<qsizetype>(k);
    if (k < 0 || begin >= value.size())
        return std::nullopt;
    // mid stops at the end of the text, so an odd length leaves a single digit: in "3C7" pair 0 is
    // 3 * 16 + 12 = 60 and pair 1 is 7.
    const QString pair = value.mid(begin, 2);
    int number = 0;
    for (const QChar c : pair) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            throw EConvertError(
                NotAnIntegerText(QStringLiteral("$") + Printable(pair)).toStdString());
        number = number * 16 + digit;
    }
    return number;
}

QString PatchNameProblem(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (u < 0x20 || u == 0x7F)
            return QString::fromLatin1(NameControl);
        if (u == '=')
            return QString::fromLatin1(NameEquals);
        // The file holds 8-bit Latin-1 text.
        if (u > 0xFF) {
            // A character beyond the 16-bit range takes two units; both go into the message, since
            // half a pair cannot be shown.
            const qsizetype length = name[i].isHighSurrogate() ? 2 : 1;
            return QString::fromLatin1(NameCharacter).arg(name.mid(i, length));
        }
    }
    // This also catches the empty name, for which the loop did nothing, and must come before
    // front() and back(), which need at least one character.
    if (name.trimmed().isEmpty())
        return QString::fromLatin1(NameEmpty);
    // The reader trims blanks around keys.
    if (name.front().isSpace() || name.back().isSpace())
        return QString::fromLatin1(NameOuterBlank);
    // ';' and '#' start a comment line and '[' a section header.
    if (name.front() == u';' || name.front() == u'[' || name.front() == u'#')
        return QString::fromLatin1(NameLeading);
    return {};
}
