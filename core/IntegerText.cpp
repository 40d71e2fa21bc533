/*
 * Reads integer text in one pass from left to right: blanks, sign, base prefix, then digits up to
 * the very end, so a trailing blank makes it fail. The digits build an unsigned magnitude first;
 * sign and 32-bit range are applied afterwards.
 */
#include "IntegerText.h"

#include <cstdint>

namespace {

int digitValue(QChar c, int base) {
    // In base 10 an 'a' has the value 10 and is refused; the -1 of a non-digit passes through
    // unchanged.
    const int value = HexDigitValue(c);
    return value < base ? value : -1;
}

} // namespace

int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::optional<int> ParseInteger(const QString& text, bool acceptZeroX) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (acceptZeroX &&
               text.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    // No digits are left, as in "", "-" or "$".
    if (i == text.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit magnitude cannot wrap however long the text is.
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
    }
    std::int64_t value;
    if (base == 16) // the whole 32-bit pattern, as two's complement
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    else if (magnitude > static_cast<std::uint64_t>(INT32_MAX) + (negative ? 1 : 0))
        return std::nullopt;
    else
        value = static_cast<std::int64_t>(magnitude);
    if (negative)
        value = -value;
    // A minus also applies to hexadecimal: "-$FFFFFFFF" gives 1, but "-$80000000" becomes
    // 2147483648 and is refused here.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

QString NotAnIntegerText(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}
