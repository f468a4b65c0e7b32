#pragma once

#include <cstddef>
#include <string>

// Content lines of an iCalendar object: texts escaped, lines folded at 75
// octets without splitting a UTF-8 character, every line ending CRLF.

constexpr std::size_t ICalendarLineOctets = 75;

class ICalendarLines {
public:
    // One line: "NAME;PARAM=...:" then the value as given (already in its
    // value type's form).
    void Line(const std::string& nameAndParameters, const std::string& value);
    const std::string& Text() const { return text; }

    // A TEXT value: backslash, semicolon, comma and line breaks escaped;
    // other control characters (but the tab) left out.
    static std::string EscapeText(const std::string& value);
    // A parameter value, quoted; double quotes and control characters,
    // which a parameter cannot hold, left out.
    static std::string QuoteParameter(const std::string& value);

private:
    std::string text;
};
