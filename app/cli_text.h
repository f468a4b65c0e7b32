#pragma once

#include <string>

// A text as a JSON string, quotes included: the quote and the backslash
// escaped, line feed, carriage return and tab by their letters, every other
// control byte (and 0x7F) as \u00XX; UTF-8 passes unchanged.
std::string JsonString(const std::string& text);
