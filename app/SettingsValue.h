#pragma once

#include <QString>

#include <cstdint>

// Reads a stored setting as the program writes it: a decimal integer, or hexadecimal after
// "0x" or "$". Anything else, or a number outside 32 bits, gives the default.
std::int32_t ReadSettingInt(const QString& text, std::int32_t fallback, bool present = true);
