#pragma once

#include <QString>

#include <optional>

// Integer text as the program reads it everywhere: leading blanks, an optional sign, then a
// decimal number within 32 bits, or "$" and hexadecimal digits covering the whole 32-bit
// pattern ("$FFFFFFFF" is -1). Where `acceptZeroX` is set, "0x" introduces hexadecimal too.
std::optional<int> ParseInteger(const QString& text, bool acceptZeroX = false);

// The value of a hexadecimal digit in either case, or -1 for any other character.
int HexDigitValue(QChar c);

// The conversion failure's text: "'<text>' is not a valid integer value".
QString NotAnIntegerText(const QString& text);
