#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Attachment names arrive as 8-bit text in the stream's code page or as
// UTF-16LE; the framework keeps every name as UTF-8.

constexpr uint32_t DefaultCodePage = 1252;
constexpr std::size_t MaxNameBytes = 255;

// Both converters replace the contents of `out`.

// Converts 8-bit text (up to its first NUL or `length`) from a Windows code
// page to UTF-8. An unknown code page is read as Windows-1252, and so is any
// byte that does not convert.
void NameFromCodePage(const uint8_t* bytes, std::size_t length, uint32_t codePage, std::string& out);

// Decodes UTF-16LE (up to its first NUL unit or `length` bytes) to UTF-8.
// Unpaired surrogates become U+FFFD.
void NameFromUtf16(const uint8_t* bytes, std::size_t length, std::string& out);

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
void CutAtCharacter(std::string& text, std::size_t limit);

// Appends one character in a Windows code page's bytes (UTF-8 for 65001);
// false, with nothing appended, when the code page has no such character.
bool AppendInCodePage(uint32_t codePoint, uint32_t codePage, std::string& out);

// Puts `suffix` (such as " (2)") before a file name's extension, then keeps
// the whole within `limit` bytes by cutting the stem at a character
// boundary, so the extension and the suffix survive. The extension is the
// text from the last dot, unless the name starts there.
void CutNameKeepingExtension(std::string& name, std::size_t limit, const std::string& suffix = "");

// Makes text valid UTF-8: a byte that does not start a valid sequence
// becomes its Windows-1252 character.
void MakeValidUtf8(std::string& text);

// Whether every byte of the text belongs to a valid UTF-8 sequence.
bool IsValidUtf8(const std::string& text);
