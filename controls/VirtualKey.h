#pragma once

#include <cstdint>

class QKeyEvent;

// The Windows virtual-key code that a key of a US keyboard layout carries, or 0 for a key
// the program has no use for. The keyboard player and the fields' keypad steps work in
// these codes, so the same key means the same thing on every platform.
std::uint16_t VirtualKeyOf(const QKeyEvent* event);
