#pragma once

#include <cstdint>

// Windows virtual-key codes, the codes the keyboard player and the fields' keypad steps work
// in, so that the same key means the same thing on every platform.
namespace KeyCode {

inline constexpr std::uint16_t Backspace = 0x08;
inline constexpr std::uint16_t Tab = 0x09;
inline constexpr std::uint16_t Return = 0x0D;
inline constexpr std::uint16_t Escape = 0x1B;
inline constexpr std::uint16_t Space = 0x20;
inline constexpr std::uint16_t Left = 0x25;
inline constexpr std::uint16_t Up = 0x26;
inline constexpr std::uint16_t Right = 0x27;
inline constexpr std::uint16_t Down = 0x28;
// Digits and letters are their ASCII codes: '0' to '9', 'A' to 'Z'.
inline constexpr std::uint16_t Numpad0 = 0x60; // to Numpad9 = 0x69
inline constexpr std::uint16_t Multiply = 0x6A;
inline constexpr std::uint16_t Add = 0x6B;
inline constexpr std::uint16_t Subtract = 0x6D;
inline constexpr std::uint16_t Decimal = 0x6E;
inline constexpr std::uint16_t Divide = 0x6F;
inline constexpr std::uint16_t F1 = 0x70; // to F12 = 0x7B
inline constexpr std::uint16_t F3 = 0x72;
inline constexpr std::uint16_t F4 = 0x73;
inline constexpr std::uint16_t F7 = 0x76;
inline constexpr std::uint16_t F8 = 0x77;
// Punctuation keys of a US layout.
inline constexpr std::uint16_t Semicolon = 0xBA;
inline constexpr std::uint16_t Equals = 0xBB;
inline constexpr std::uint16_t Comma = 0xBC;
inline constexpr std::uint16_t Minus = 0xBD;
inline constexpr std::uint16_t Period = 0xBE;
inline constexpr std::uint16_t Slash = 0xBF;
inline constexpr std::uint16_t Grave = 0xC0;
inline constexpr std::uint16_t BracketLeft = 0xDB;
inline constexpr std::uint16_t Backslash = 0xDC;
inline constexpr std::uint16_t BracketRight = 0xDD;
inline constexpr std::uint16_t Apostrophe = 0xDE;

} // namespace KeyCode
