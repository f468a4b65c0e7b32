#pragma once

#include "tnef/calendar.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Content lines of an iCalendar object (and of a vCard, whose lines are
// made the same way): texts made valid UTF-8 and escaped,
// lines folded at 75 octets without splitting a UTF-8 character, every line
// ending CRLF. The lines are kept as text or only counted, and never beyond
// a limit: the line that would pass it marks the object as over, and
// nothing more is taken.

constexpr std::size_t ICalendarLineOctets = 75;

// Bytes as upper-case hexadecimal digits, two a byte (ids written as text).
std::string UpperHexText(const std::string& bytes);
// A UID for an object whose stream gives none: `prefix` and a 64-bit
// FNV-1a hash over the fields (each ended by a newline), so the same item
// always gets the same one.
std::string UidFromFields(const char* prefix, std::initializer_list<std::string> fields);

class ICalendarLines {
public:
    explicit ICalendarLines(uint64_t limit = ICalendarNoLimit, ICalendarKeep keep = ICalendarKeep::Text);

    // One line: "NAME;PARAM=...:" then the value as given (already in its
    // value type's form).
    void Line(const std::string& nameAndParameters, const std::string& value);
    // What the writer left out; each text is kept once, however often given.
    void Warn(const std::string& warning);

    const std::string& Text() const { return text; }
    uint64_t Size() const { return size; }
    bool Over() const { return over; }
    const std::vector<std::string>& Warnings() const { return warnings; }
    // The object as written, its text taken from the lines.
    ICalendarObject TakeObject();

    // A TEXT value: backslash, semicolon, comma and line breaks escaped;
    // other control characters (but the tab) left out.
    static std::string EscapeText(const std::string& value);
    // A parameter value, quoted; double quotes and control characters,
    // which a parameter cannot hold, left out.
    static std::string QuoteParameter(const std::string& value);

private:
    void Fold(const std::string& line);
    void Append(const char* bytes, std::size_t count);

    uint64_t limit;
    ICalendarKeep keep;
    std::string text;
    uint64_t size = 0;
    bool over = false;
    std::vector<std::string> warnings;
};

// A time as a value: a date, a UTC time or a local time of the item's zone.
std::string ICalendarTimeText(const CalendarTime& time);
// Whether the time falls in the years 1601 to 9999, which iCalendar
// readers accept.
bool IsICalendarWritable(const CalendarTime& time);
// The METHOD of an object asking for, answering or cancelling a meeting
// (PUBLISH for one that only gives an event).
const char* ICalendarMethodName(CalendarMethod method);
// The CLASS a MAPI sensitivity (normal, personal, private, confidential)
// stands for.
const char* ICalendarClassName(uint32_t sensitivity);
