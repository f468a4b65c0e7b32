#pragma once

// Checks of the content lines iCalendar objects and vCards are made of:
// every line ends CRLF, takes at most 75 octets and holds whole UTF-8
// characters, and a folded line goes on after one space.

#include "tnef/tnef_names.h"

#include <gtest/gtest.h>

#include <string>

inline void ExpectContentLines(const std::string& text)
{
    constexpr std::size_t LineOctets = 75;
    ASSERT_FALSE(text.empty());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without CRLF: " << text.substr(at);
        std::string line = text.substr(at, end - at);
        EXPECT_LE(line.size(), LineOctets) << line;
        EXPECT_TRUE(IsValidUtf8(line)) << "a character split by folding: " << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_FALSE(line.empty());
        at = end + 2;
    }
}
