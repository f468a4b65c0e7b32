/*
 * Decodes a binary recurrence blob into a RecurrencePattern by walking it once, front to back,
 * with a Cursor. ReadRecurrencePattern reads the fixed header, the fields that depend on the
 * pattern type, and the end and date lists; a failure in any of these makes it return false.
 * Classify then turns the raw words into frequency and interval and marks patterns that can't be
 * expressed as unsupported, which is not a failure. Last comes the appointment part with times and
 * exceptions, where a cut only ends the reading. Since no field carries its own position, even
 * unwanted ones must be read to reach the next.
 */
#include "tnef/recurrence.h"

#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"

#include <algorithm>

namespace {

// The pattern's frequency words and pattern types.
constexpr uint16_t FrequencyDaily = 0x200A;
constexpr uint16_t FrequencyWeekly = 0x200B;
constexpr uint16_t FrequencyMonthly = 0x200C;
constexpr uint16_t FrequencyYearly = 0x200D;

constexpr uint16_t PatternDay = 0x0000;
constexpr uint16_t PatternWeek = 0x0001;
constexpr uint16_t PatternMonth = 0x0002;
constexpr uint16_t PatternMonthNth = 0x0003;
constexpr uint16_t PatternMonthEnd = 0x0004;
constexpr uint16_t PatternHijriMonth = 0x000A;
constexpr uint16_t PatternHijriMonthNth = 0x000B;
constexpr uint16_t PatternHijriMonthEnd = 0x000C;

constexpr uint32_t EndAfterDate = 0x2021;
constexpr uint32_t EndAfterCount = 0x2022;

constexpr uint32_t MinutesPerDay = 1440;
constexpr uint32_t MonthsPerYear = 12;
constexpr uint32_t MaxWeekOfMonth = 5;

// Calendars whose months are the Gregorian ones, whatever their names.
bool IsGregorian(uint16_t calendar)
{
    switch (calendar) {
    case 0: // the default
    case 1: // Gregorian
    case 2: // Gregorian, US English names
    case 9: // Gregorian, Middle East French
    case 10: // Gregorian, Arabic
    case 11: // Gregorian, transliterated English
    case 12: // Gregorian, transliterated French
        return true;
    default:
        return false;
    }
}

// What an exception says it changes.
constexpr uint16_t ChangesSubject = 0x0001;
constexpr uint16_t ChangesMeetingType = 0x0002;
constexpr uint16_t ChangesReminderDelta = 0x0004;
constexpr uint16_t ChangesReminder = 0x0008;
constexpr uint16_t ChangesLocation = 0x0010;
constexpr uint16_t ChangesBusyStatus = 0x0020;
constexpr uint16_t ChangesAttachment = 0x0040;
constexpr uint16_t ChangesSubType = 0x0080;
constexpr uint16_t ChangesColor = 0x0100;

// The writer version from which each exception has an extended part.
constexpr uint32_t ExtendedExceptionsVersion = 0x3009;

// Reads little-endian fields in order; any read past the end makes every
// later read fail too.
class Cursor {
public:
    // The bytes are not copied; the blob must outlive the cursor and the pointers that Bytes hands
    // out.
    Cursor(const uint8_t* bytes, std::size_t length)
        : data(bytes)
        , size(length)
    {
    }
    // A failed read changes neither the value nor the position, so callers stop at the first
    // false.
    bool U16(uint16_t& value)
    {
        if (!Has(2))
            return false;
        value = ReadLe16(data + at);
        at += 2;
        return true;
    }
    bool U32(uint32_t& value)
    {
        if (!Has(4))
            return false;
        value = ReadLe32(data + at);
        at += 4;
        return true;
    }
    bool Bytes(std::size_t count, const uint8_t*& bytes)
    {
        if (!Has(count))
            return false;
        bytes = data + at;
        at += count;
        return true;
    }
    bool Skip(std::size_t count)
    {
        const uint8_t* ignored;
        return Bytes(count, ignored);
    }
    // A list of u32 values after its u32 count.
    bool U32List(std::vector<uint32_t>& values)
    {
        uint32_t count;
        // The count is checked against the bytes left before anything is allocated, and by
        // dividing, so a huge count can't overflow. With 10 bytes left, 10 / 4 allows 2 values and
        // a count of 3 is refused.
        if (!U32(count) || count > (size - at) / 4)
            return false;
        values.resize(count);
        for (uint32_t& value : values)
            U32(value);
        // The reads above can't fail after the count check, which is why their results are not
        // looked at.
        return true;
    }

private:
    // The position never exceeds the size, so the subtraction can't wrap; adding count to the
    // position instead could overflow.
    bool Has(std::size_t count) const { return count <= size - at; }
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// Reads the fields whose number depends on the pattern type: none for a day, one for a week or a
// day of the month, two for the nth-day forms. The values are stored raw, and Classify checks them
// later. Hijri types are read too, though unsupported, because the fields after them must still be
// found.
bool ReadPatternSpecific(Cursor& in, uint16_t patternType, RecurrencePattern& pattern)
{
    switch (patternType) {
    case PatternDay:
        return true;
    case PatternWeek:
        return in.U32(pattern.weekDays);
    case PatternMonth:
    case PatternMonthEnd:
    case PatternHijriMonth:
    case PatternHijriMonthEnd:
        return in.U32(pattern.monthDay);
    case PatternMonthNth:
    case PatternHijriMonthNth:
        return in.U32(pattern.weekDays) && in.U32(pattern.weekOfMonth);
    default:
        return false; // no layout known for the rest of the blob
    }
}

void Unsupported(RecurrencePattern& pattern, const std::string& why)
{
    // The first reason is kept; later calls change nothing.
    if (pattern.supported) {
        pattern.supported = false;
        pattern.unsupported = why;
    }
}

// Turns frequency, pattern type and period into the pattern's terms.
void Classify(
    uint16_t frequency, uint16_t patternType, uint16_t calendar, uint32_t period, RecurrencePattern& pattern)
{
    if (patternType == PatternHijriMonth || patternType == PatternHijriMonthNth
        || patternType == PatternHijriMonthEnd || !IsGregorian(calendar)) {
        Unsupported(pattern, "a recurrence by a calendar other than the Gregorian");
        // Returns before the frequency is looked at, so frequency and interval keep their defaults
        // for such a pattern.
        return;
    }
    pattern.lastDayOfMonth = patternType == PatternMonthEnd;
    if (patternType == PatternMonthNth)
        pattern.monthDay = 0;
    switch (frequency) {
    case FrequencyDaily:
        // "Every weekday" is stored as a daily pattern of the week type.
        pattern.frequency
            = patternType == PatternWeek ? RecurrenceFrequency::Weekly : RecurrenceFrequency::Daily;
        // A daily period is in minutes: 4320 / 1440 gives every 3 days. In the week type it
        // already counts weeks and is taken as it is. A period under 1440 minutes gives 0, which
        // is refused below.
        pattern.interval = patternType == PatternWeek ? period : period / MinutesPerDay;
        break;
    case FrequencyWeekly:
        pattern.frequency = RecurrenceFrequency::Weekly;
        pattern.interval = period;
        break;
    case FrequencyMonthly:
        pattern.frequency = RecurrenceFrequency::Monthly;
        pattern.interval = period;
        break;
    case FrequencyYearly:
        pattern.frequency = RecurrenceFrequency::Yearly;
        // A yearly period is in months: 24 / 12 gives every 2 years, and anything under 12 gives 0
        // and is refused below.
        pattern.interval = period / MonthsPerYear;
        break;
    default:
        Unsupported(pattern, "a recurrence of an unknown frequency");
        return;
    }
    bool weekly = pattern.frequency == RecurrenceFrequency::Weekly;
    bool monthly = pattern.frequency == RecurrenceFrequency::Monthly
        || pattern.frequency == RecurrenceFrequency::Yearly;
    // Daily goes only with the day type, weekly only with the week type, monthly and yearly with
    // the three month types. The stored daily pattern of the week type passes, because it has
    // become Weekly above.
    bool fits = pattern.frequency == RecurrenceFrequency::Daily ? patternType == PatternDay
        : weekly
        ? patternType == PatternWeek
        : patternType == PatternMonth || patternType == PatternMonthNth || patternType == PatternMonthEnd;
    // The checks run in order and one reason at most is recorded. Only the seven day bits count,
    // so a weekDays of 0x80 is no day at all. The day of the month is checked for the plain month
    // type alone; the month-end type goes by lastDayOfMonth.
    if (!fits)
        Unsupported(pattern, "a recurrence whose pattern does not fit its frequency");
    else if (pattern.interval == 0)
        Unsupported(pattern, "a recurrence with an interval of zero");
    else if ((weekly || patternType == PatternMonthNth) && (pattern.weekDays & RecurrenceAllDays) == 0)
        Unsupported(pattern, "a recurrence on no day of the week");
    else if (patternType == PatternMonthNth
        && (pattern.weekOfMonth < 1 || pattern.weekOfMonth > MaxWeekOfMonth))
        Unsupported(pattern, "a recurrence in an unknown week of the month");
    else if (monthly && patternType == PatternMonth && (pattern.monthDay < 1 || pattern.monthDay > 31))
        Unsupported(pattern, "a recurrence on an unknown day of the month");
}

std::string Text8(const uint8_t* bytes, std::size_t length, uint32_t codePage)
{
    std::string text;
    NameFromCodePage(bytes, length, codePage, text);
    return text;
}

std::string Text16(const uint8_t* bytes, std::size_t length)
{
    std::string text;
    NameFromUtf16(bytes, length, text);
    return text;
}

// An 8-bit text after its two lengths (with and without a terminator).
bool ReadText8(Cursor& in, uint32_t codePage, std::optional<std::string>& text)
{
    uint16_t withTerminator, length;
    const uint8_t* bytes;
    // The second length decides how many bytes are taken; the first is read only to get past it.
    // "Lunch" is stored with 6 and 5, and 5 bytes follow. The text is set only when all of it
    // could be read.
    if (!in.U16(withTerminator) || !in.U16(length) || !in.Bytes(length, bytes))
        return false;
    text = Text8(bytes, length, codePage);
    return true;
}

bool ReadException(Cursor& in, uint32_t codePage, RecurrenceException& exception, uint16_t& changes)
{
    // Three times and the change flags are always there. Each field after them is present only if
    // its flag is set, in the fixed order followed here; reading one out of turn would shift all
    // the rest.
    if (!in.U32(exception.start) || !in.U32(exception.end) || !in.U32(exception.originalStart)
        || !in.U16(changes))
        return false;
    uint32_t value;
    if ((changes & ChangesSubject) && !ReadText8(in, codePage, exception.subject))
        return false;
    // These values are not kept, but each takes 4 bytes that must be consumed before the location.
    for (uint16_t skipped : { ChangesMeetingType, ChangesReminderDelta, ChangesReminder }) {
        if ((changes & skipped) && !in.U32(value))
            return false;
    }
    if ((changes & ChangesLocation) && !ReadText8(in, codePage, exception.location))
        return false;
    if (changes & ChangesBusyStatus) {
        if (!in.U32(value))
            return false;
        exception.busyStatus = value;
    }
    if ((changes & ChangesAttachment) && !in.U32(value))
        return false;
    if (changes & ChangesSubType) {
        if (!in.U32(value))
            return false;
        // Any value but zero means all day. Without the flag allDay stays empty, which differs
        // from false: the exception then says nothing about it.
        exception.allDay = value != 0;
    }
    // The last optional field: without its flag the exception is complete, with it the 4 bytes
    // must still be there.
    return !(changes & ChangesColor) || in.U32(value);
}

bool SkipSizedBlock(Cursor& in)
{
    uint32_t size;
    // A size of 0 skips just the size field itself; a size beyond the end of the blob fails.
    return in.U32(size) && in.Skip(size);
}

bool ReadWideText(Cursor& in, std::optional<std::string>& text)
{
    uint16_t characters;
    const uint8_t* bytes;
    // The count is in 16-bit units, so 5 characters take 10 bytes.
    if (!in.U16(characters) || !in.Bytes(std::size_t(characters) * 2, bytes))
        return false;
    text = Text16(bytes, std::size_t(characters) * 2);
    return true;
}

// The extended part of one exception: its texts in UTF-16, which replace
// the 8-bit ones when it reads whole.
bool ReadExtendedException(
    Cursor& in, uint32_t writerVersion, uint16_t changes, RecurrenceException& exception)
{
    // Blobs from earlier writer versions do not have this block; skipping one there would swallow
    // the block that follows.
    if (writerVersion >= ExtendedExceptionsVersion && !SkipSizedBlock(in)) // change highlight
        return false;
    if (!SkipSizedBlock(in))
        return false;
    // With neither text changed the extended part ends here; the times, the texts and the last
    // block exist only for a changed subject or location.
    if (!(changes & (ChangesSubject | ChangesLocation)))
        return true;
    // The times are repeated in this part and read only to reach the texts; those from
    // ReadException stay in use.
    uint32_t start, end, originalStart;
    if (!in.U32(start) || !in.U32(end) || !in.U32(originalStart))
        return false;
    // Works on copies, so a cut after the subject leaves both 8-bit texts as they were instead of
    // one new text beside one old.
    std::optional<std::string> subject = exception.subject, location = exception.location;
    if ((changes & ChangesSubject) && !ReadWideText(in, subject))
        return false;
    if ((changes & ChangesLocation) && !ReadWideText(in, location))
        return false;
    if (!SkipSizedBlock(in))
        return false;
    exception.subject = subject;
    exception.location = location;
    return true;
}

// The appointment's part after the pattern: times of day and exceptions.
// A part cut short keeps what was read whole before the cut.
void ReadAppointmentPart(Cursor& in, uint32_t codePage, RecurrencePattern& pattern)
{
    uint32_t readerVersion, writerVersion;
    uint16_t count;
    if (!in.U32(readerVersion) || !in.U32(writerVersion) || !in.U32(pattern.startOffset)
        || !in.U32(pattern.endOffset) || !in.U16(count))
        return;
    // Set once both offsets and the count are read, so the times of day remain usable even if the
    // exceptions after them are cut short.
    pattern.hasTimes = true;
    // The flags of each exception, at the same index as in pattern.exceptions. They are needed
    // again below, because the extended parts follow as a second run after all the exceptions. The
    // indexes match only because the pattern's list is empty on entry, which ReadRecurrencePattern
    // sees to.
    std::vector<uint16_t> changes;
    for (uint16_t i = 0; i < count; ++i) {
        RecurrenceException exception;
        uint16_t changed = 0;
        // With a count of 3 and a cut inside the second, the first is kept and the half-read one
        // is dropped. No extended part is tried then, since its place is unknown.
        if (!ReadException(in, codePage, exception, changed))
            return;
        pattern.exceptions.push_back(exception);
        changes.push_back(changed);
    }
    if (!SkipSizedBlock(in))
        return;
    for (std::size_t i = 0; i < pattern.exceptions.size(); ++i) {
        // A cut here costs only the UTF-16 texts: this exception and those after it keep their
        // 8-bit ones.
        if (!ReadExtendedException(in, writerVersion, changes[i], pattern.exceptions[i]))
            return;
    }
}

} // namespace

bool ReadRecurrencePattern(
    const uint8_t* data, std::size_t size, uint32_t codePage, RecurrencePattern& pattern)
{
    // Clears whatever the caller's pattern held. On a false return it may be partly filled, so its
    // contents count only when the result is true.
    pattern = RecurrencePattern {};
    Cursor in(data, size);
    uint16_t readerVersion, writerVersion, frequency, patternType, calendar;
    uint32_t firstDateTime, period, sliding, endType;
    // The header takes 22 bytes: five 16-bit and three 32-bit fields. Versions, first date-time
    // and the sliding value are read only to reach the fields behind them.
    if (!in.U16(readerVersion) || !in.U16(writerVersion) || !in.U16(frequency) || !in.U16(patternType)
        || !in.U16(calendar) || !in.U32(firstDateTime) || !in.U32(period) || !in.U32(sliding))
        return false;
    if (!ReadPatternSpecific(in, patternType, pattern))
        return false;
    if (!in.U32(endType) || !in.U32(pattern.occurrences) || !in.U32(pattern.firstDayOfWeek)
        || !in.U32List(pattern.deletedDates) || !in.U32List(pattern.modifiedDates)
        || !in.U32(pattern.startDate) || !in.U32(pattern.endDate))
        return false;
    // Any end type other than the two known words is taken as a recurrence without end.
    pattern.end = endType == EndAfterDate ? RecurrenceEnd::Date
        : endType == EndAfterCount        ? RecurrenceEnd::Count
                                          : RecurrenceEnd::Never;
    // Brings any stored value into the range 0 to 6; 8 becomes 1.
    pattern.firstDayOfWeek %= 7;
    // Has to follow the pattern-specific fields, which it checks. Its verdict is left in
    // pattern.supported, so a caller must look there even after a true result.
    Classify(frequency, patternType, calendar, period, pattern);
    // Its success is not reported: a blob that ends after the pattern is still valid and leaves
    // hasTimes false.
    ReadAppointmentPart(in, codePage, pattern);
    return true;
}

std::vector<uint32_t> DeletedOnlyDates(const RecurrencePattern& pattern)
{
    // Looked up in a sorted copy: the lists may hold hundreds of thousands.
    std::vector<uint32_t> modified = pattern.modifiedDates;
    std::sort(modified.begin(), modified.end());
    std::vector<uint32_t> dates;
    // The deleted dates include those of changed instances, so these are taken out: deleted 10,
    // 20, 30 with modified 20 leaves 10 and 30. The order of the deleted list is kept, and so are
    // its duplicates.
    for (uint32_t date : pattern.deletedDates) {
        if (!std::binary_search(modified.begin(), modified.end(), date))
            dates.push_back(date);
    }
    return dates;
}
