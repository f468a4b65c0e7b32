#pragma once

#include <cstdint>

// The control characters that character messages carry, made from key
// presses the way Win32's TranslateMessage makes them. Control+letter is the
// letter's place in the alphabet (Control+A is 1), Control+[ is CharEscape,
// Control+\ and Control+] the two codes after it.
constexpr uint8_t CharBackspace = 0x08;
constexpr uint8_t CharTab = 0x09;
constexpr uint8_t CharLineFeed = 0x0A; // Control+Enter
constexpr uint8_t CharReturn = 0x0D;
constexpr uint8_t CharEscape = 0x1B;
constexpr uint8_t CharFileSeparator = 0x1C; // Control+backslash
constexpr uint8_t CharGroupSeparator = 0x1D; // Control+]
constexpr uint8_t CharSpace = 0x20;
constexpr uint8_t CharDelete = 0x7F; // Control+Backspace

// The character of Control and a letter ('A' to 'Z').
constexpr uint8_t ControlCharacter(uint8_t letter) { return uint8_t(letter - 'A' + 1); }
