#pragma once

// Character classes of the description format, shared by its reader files.
// Bytes 0x80 and above are never white space.

inline bool IsDescSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsDescSeparator(unsigned char c) { return c == ' ' || c == '\t'; }

inline bool IsDescDigit(unsigned char c) { return c >= '0' && c <= '9'; }
