/*
 * Turns a stored text into a 32-bit integer by taking off the sign, then the base prefix, and then
 * checking and converting the digits that are left.
 */
#include "SettingsValue.h"

std::int32_t ReadSettingInt(const QString& stored, std::int32_t fallback, bool present) {
    if (!present)
        return fallback;
    QString text = stored.trimmed();
    bool negative = false;
    // The sign comes before the prefix: "-$10" reads as -16, while "$-10" gives the fallback.
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    } else if (text.startsWith(QLatin1Char('$'))) {
        base = 16;
        text.remove(0, 1);
    }
    if (text.isEmpty())
        return fallback;
    // Checked here because toULongLong takes more than digits: it would accept the second sign of
    // "++5" and the second prefix of "$0x10".
    for (QChar c : text) {
        const bool ok = base == 10 ? c.isDigit() && c.unicode() < 128
                                   : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!ok)
            return fallback;
    }
    bool ok = false;
    const qulonglong magnitude = text.toULongLong(&ok, base);
    if (!ok)
        return fallback;
    if (base == 16 && !negative) {
        // Hexadecimal covers the whole 32-bit pattern, so "$FFFFFFFF" reads as -1.
        if (magnitude > 0xFFFFFFFFull)
            return fallback;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    }
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX)
        return fallback;
    return static_cast<std::int32_t>(value);
}
