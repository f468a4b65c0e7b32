#pragma once

#include <cstddef>
#include <cstdint>

// Framework text is UTF-8. A byte that does not start a valid, complete,
// shortest-form sequence is a character of its own: its Windows-1252
// character. So every byte string decodes, and a string that was 8-bit
// Windows text before still shows the same letters.

struct Utf8Char {
    uint32_t codePoint = 0;
    std::size_t length = 0; // bytes taken: 1 to 4, 0 only at or past the end
};

// The character that starts at byte `offset` of the `count` bytes at `text`.
Utf8Char Utf8Decode(const char* text, std::size_t count, std::size_t offset);

// Bytes a UTF-8 lead byte announces (2 to 4); 0 for a byte that leads no
// sequence (ASCII, a continuation byte, or one no shortest form starts with).
uint8_t Utf8SequenceLength(uint8_t lead);

// The largest character boundary that is <= n (n beyond count counts as
// count). Cutting a text there never splits a character.
std::size_t Utf8Boundary(const char* text, std::size_t count, std::size_t n);

// The number of characters in the `count` bytes at `text`.
std::size_t Utf8CharCount(const char* text, std::size_t count);

// Writes the UTF-8 form of a code point into `out` and answers its length,
// 1 to 4; 0 (nothing written) for a surrogate or a value above U+10FFFF.
std::size_t Utf8Encode(uint32_t codePoint, char out[4]);

// The Unicode character of a Windows-1252 byte. The five bytes that code
// page leaves undefined map to the C1 controls of the same value, as
// Windows itself converts them.
uint32_t Cp1252ToCodePoint(uint8_t byte);

// Whether a character acts on a terminal or reorders the text around it
// instead of showing itself: the C1 controls (U+0080 to U+009F, U+009B being
// a terminal's CSI) and the bidirectional embeddings, overrides and isolates
// (U+202A to U+202E, U+2066 to U+2069). The C0 controls are not counted.
bool IsDisplayControl(uint32_t codePoint);
