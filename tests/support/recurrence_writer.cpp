/*
 * Serialises a recurrence description into one little-endian byte string. RecurrenceBlob::Bytes
 * writes the pattern, the instance lists, the range and the times of day, then goes through the
 * exceptions twice: first their 8-bit details, later the extended part with UTF-16 text. Both
 * passes must keep the same order, since nothing in the extended part names its exception by
 * index. The fields are written as given, so keeping the modified list and the exceptions in step
 * is up to the caller.
 */
#include "tests/support/recurrence_writer.h"

#include "tests/support/tnef_writer.h"

namespace {

constexpr uint16_t ChangesSubject = 0x0001;
constexpr uint16_t ChangesLocation = 0x0010;
constexpr uint16_t ChangesBusyStatus = 0x0020;

// The flags are derived from which optionals are set, so they agree with the fields that Bytes
// writes after them. wideSubject alone sets no flag and is then not written.
uint16_t ChangesOf(const RecurrenceExceptionSpec& exception)
{
    uint16_t changes = 0;
    if (exception.subject)
        changes |= ChangesSubject;
    if (exception.location)
        changes |= ChangesLocation;
    if (exception.busyStatus)
        changes |= ChangesBusyStatus;
    return changes;
}

// Two lengths precede the text, the first one higher: "Lunch" gives 6, then 5, then five bytes
// with no terminator.
std::string Text8(const std::string& text)
{
    return Le16(uint16_t(text.size() + 1)) + Le16(uint16_t(text.size())) + text;
}

std::string Wide(const std::u16string& text)
{
    std::string units = Le16(uint16_t(text.size()));
    for (char16_t unit : text)
        units += Le16(uint16_t(unit));
    return units;
}

std::string List(const std::vector<uint32_t>& values)
{
    std::string bytes = Le32(uint32_t(values.size()));
    for (uint32_t value : values)
        bytes += Le32(value);
    return bytes;
}

} // namespace

std::string RecurrenceBlob::Bytes() const
{
    std::string b = Le16(0x3004) + Le16(0x3004) + Le16(frequency) + Le16(patternType) + Le16(calendar);
    b += Le32(0) + Le32(period) + Le32(0);
    // The pattern decides how many words follow: one for a week, two for the nth weekday of a
    // month, none for a day, and one for the other types.
    if (patternType == WeekPattern)
        b += Le32(weekDays);
    else if (patternType == MonthNthPattern)
        b += Le32(weekDays) + Le32(weekOfMonth);
    else if (patternType != DayPattern)
        b += Le32(monthDay);
    b += Le32(endType) + Le32(occurrences) + Le32(firstDayOfWeek) + List(deleted) + List(modified);
    b += Le32(startDate) + Le32(endDate);
    b += Le32(0x3006) + Le32(writerVersion2) + Le32(startOffset) + Le32(endOffset);
    b += Le16(uint16_t(exceptions.size()));
    for (const RecurrenceExceptionSpec& e : exceptions) {
        uint16_t changes = ChangesOf(e);
        b += Le32(e.start) + Le32(e.end) + Le32(e.originalStart) + Le16(changes);
        if (e.subject)
            b += Text8(*e.subject);
        if (e.location)
            b += Text8(*e.location);
        if (e.busyStatus)
            b += Le32(*e.busyStatus);
    }
    b += Le32(0); // reserved block
    for (const RecurrenceExceptionSpec& e : exceptions) {
        uint16_t changes = ChangesOf(e);
        if (writerVersion2 >= 0x3009)
            b += Le32(4) + Le32(0); // change highlight
        b += Le32(0);
        // An exception that changes only its busy status gets neither the repeated times nor the
        // closing empty block.
        if (changes & (ChangesSubject | ChangesLocation)) {
            b += Le32(e.start) + Le32(e.end) + Le32(e.originalStart);
            if (e.subject) {
                std::u16string wide
                    = e.wideSubject ? *e.wideSubject : std::u16string(e.subject->begin(), e.subject->end());
                b += Wide(wide);
            }
            if (e.location)
                b += Wide(std::u16string(e.location->begin(), e.location->end()));
            b += Le32(0);
        }
    }
    return b + Le32(0);
}

// A file time counts 100 ns ticks, so 600000000 make a minute: 1601-01-02 00:01 gives 1441.
uint32_t MinutesSince1601(int year, int month, int day, int hour, int minute)
{
    return uint32_t(FileTimeOf(year, month, day, hour, minute, 0) / 600000000u);
}
