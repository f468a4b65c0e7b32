/*
 * Turns the time forms of calendar items into signed seconds since 1970, and moves those between a
 * zone's local clock and UTC. Dates go through a day count: DaysFromCivil and CivilFromDays are
 * inverses, and the checks, the text form and the yearly zone changes build on them. A zone is
 * read once from raw bytes, its changes checked on the way in. For each conversion the changes are
 * then placed in the year at hand to tell which bias holds.
 */
#include "tnef/calendar_time.h"

#include "tnef/tnef_properties.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint64_t FileTimeTicksPerSecond = 10000000;
constexpr int64_t SecondsFrom1601To1970 = 11644473600;
constexpr int64_t LastSecondOf9999 = 253402300799;
// Six 16-bit fields. The weekday after them is not needed, so an attribute that ends before it is
// still read.
constexpr uint32_t DateAttributeSize = 12;
constexpr unsigned DaysPerWeek = 7;
constexpr unsigned LastWeek = 5;
constexpr int32_t MaxBiasMinutes = 24 * 60;

// The structure: bias, standard bias, daylight bias (i32 minutes), then a
// u16 year and a SYSTEMTIME for each change, to standard time first.
constexpr std::size_t StandardBiasAt = 4;
constexpr std::size_t DaylightBiasAt = 8;
// Each date stands behind a two-byte year: 12 bytes of biases + 2 = 14, and 14 + 16 + 2 = 32.
constexpr std::size_t StandardDateAt = 14;
constexpr std::size_t DaylightDateAt = 32;

int32_t ReadLeInt32(const uint8_t* p) { return int32_t(ReadLe32(p)); }

// Subtracts the first of this month from the first of the next, so leap years come from
// DaysFromCivil: February 2024 gives 29. The month must be 1 to 12.
unsigned DaysInMonth(int64_t year, unsigned month)
{
    return unsigned(DaysFromCivil(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1)
        - DaysFromCivil(year, month, 1));
}

} // namespace

int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // The year is reckoned from March, which puts the leap day at its very end. 1970-01-01 counts
    // as day 306 of year 1969: era 4, year 369 of it, day 135080 of the era, and 4 * 146097 +
    // 135080 - 719468 = 0.
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    unsigned yearOfEra = unsigned(year - era * 400);
    unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + int64_t(dayOfEra) - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = unsigned(days - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters on day 146096, the
    // leap day that ends an era: without it the result would be year 400 instead of 399.
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = int64_t(yearOfEra) + era * 400 + (month <= 2);
}

CivilTime CivilFromSeconds(int64_t seconds)
{
    // Rounding down keeps the time of day within 0 to 86399 before 1970 too: -1 is day -1 and
    // second 86399, so 1969-12-31 23:59:59.
    const int64_t days = FloorDiv(seconds, SecondsPerDay);
    const int64_t inDay = seconds - days * SecondsPerDay;
    CivilTime civil {};
    CivilFromDays(days, civil.year, civil.month, civil.day);
    civil.hour = unsigned(inDay / 3600);
    civil.minute = unsigned(inDay / 60 % 60);
    civil.second = unsigned(inDay % 60);
    return civil;
}

std::string BasicDateTimeText(int64_t seconds)
{
    const CivilTime t = CivilFromSeconds(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld%02u%02uT%02u%02u%02u", static_cast<long long>(t.year), t.month,
        t.day, t.hour, t.minute, t.second);
    return text;
}

int64_t SecondsFromFileTime(uint64_t ticks)
{
    // Dividing first brings any 64-bit tick count into the signed range, so times before 1970 come
    // out negative instead of wrapping. Fractions of a second are dropped.
    return int64_t(ticks / FileTimeTicksPerSecond) - SecondsFrom1601To1970;
}

std::optional<int64_t> UnixFromFileTime(uint64_t ticks)
{
    if (ticks == 0)
        return std::nullopt;
    int64_t seconds = SecondsFromFileTime(ticks);
    if (seconds > LastSecondOf9999)
        return std::nullopt; // "never", as some items write it
    return seconds;
}

std::optional<DateAttribute> ReadDateAttribute(const uint8_t* data, std::size_t length)
{
    if (length < DateAttributeSize)
        return std::nullopt;
    DateAttribute date;
    date.year = ReadLe16(data);
    date.month = ReadLe16(data + 2);
    date.day = ReadLe16(data + 4);
    date.hour = ReadLe16(data + 6);
    date.minute = ReadLe16(data + 8);
    date.second = ReadLe16(data + 10);
    return date;
}

std::optional<int64_t> UnixFromDateAttribute(const uint8_t* data, std::size_t length)
{
    std::optional<DateAttribute> date = ReadDateAttribute(data, length);
    if (!date)
        return std::nullopt;
    auto [year, month, day, hour, minute, second] = *date;
    // The month is tested before DaysInMonth is called with it. A leap second, written as 60, is
    // refused.
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)
        || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return DaysFromCivil(year, month, day) * SecondsPerDay + hour * 3600 + minute * SecondsPerMinute + second;
}

int64_t SecondsFromMinutes1601(uint32_t minutes)
{
    // Widened before multiplying, since the product can exceed 32 bits.
    return int64_t(minutes) * SecondsPerMinute - SecondsFrom1601To1970;
}

WindowsTimeZone::Change WindowsTimeZone::ReadChange(const uint8_t* systemTime)
{
    // SYSTEMTIME: year, month, weekday, day (here the week), hour, minute...
    Change change;
    change.month = ReadLe16(systemTime + 2);
    // The remainder keeps the weekday usable as an index into a table of seven names.
    change.weekday = ReadLe16(systemTime + 4) % DaysPerWeek;
    change.week = ReadLe16(systemTime + 6);
    change.hour = ReadLe16(systemTime + 8);
    change.minute = ReadLe16(systemTime + 10);
    // A change with a field out of range becomes month 0, "no change". HasDaylight needs both
    // changes, so one bad change leaves the whole zone on standard time.
    if (change.month > 12 || change.week < 1 || change.week > LastWeek || change.hour > 23
        || change.minute > 59)
        change.month = 0;
    return change;
}

// Reads 48 bytes without a length to check against, so the caller must make sure they are there.
std::optional<WindowsTimeZone> WindowsTimeZone::FromStruct(const uint8_t* data)
{
    return FromFields(data, data + StandardDateAt, data + DaylightDateAt);
}

std::optional<WindowsTimeZone> WindowsTimeZone::FromFields(
    const uint8_t* biases, const uint8_t* standardDate, const uint8_t* daylightDate)
{
    WindowsTimeZone zone;
    zone.bias = ReadLeInt32(biases);
    zone.standardBias = ReadLeInt32(biases + StandardBiasAt);
    zone.daylightBias = ReadLeInt32(biases + DaylightBiasAt);
    // The limit also keeps later sums of two biases small, at most 2880 minutes either way, so
    // they cannot overflow.
    for (int32_t minutes : { zone.bias, zone.standardBias, zone.daylightBias }) {
        if (minutes > MaxBiasMinutes || minutes < -MaxBiasMinutes)
            return std::nullopt; // no zone is that far from UTC
    }
    zone.toStandard = ReadChange(standardDate);
    zone.toDaylight = ReadChange(daylightDate);
    return zone;
}

WindowsTimeZone WindowsTimeZone::FixedOffset(int32_t minutesEast)
{
    WindowsTimeZone zone;
    // A bias is UTC minus local, hence the sign: 60 minutes east is stored as -60. The changes
    // stay at month 0, so no daylight time applies.
    zone.bias = -minutesEast;
    return zone;
}

int64_t WindowsTimeZone::ChangeInYear(const Change& change, int64_t year)
{
    int64_t first = DaysFromCivil(year, change.month, 1);
    unsigned firstWeekday
        = unsigned((first % DaysPerWeek + DaysPerWeek + 4) % DaysPerWeek); // 1970-01-01 was a Thursday
    // The first such weekday of the month, then whole weeks on. For the second Sunday of March
    // 2024, the 1st is a Friday (5): 1 + (0 + 7 - 5) % 7 + 7 = 10.
    unsigned day
        = 1 + (change.weekday + DaysPerWeek - firstWeekday) % DaysPerWeek + (change.week - 1) * DaysPerWeek;
    // Week 5 can overshoot the month and then steps back to the last such weekday: the last Sunday
    // of November 2024 is first reckoned as the 31st, then as the 24th.
    while (day > DaysInMonth(year, change.month))
        day -= DaysPerWeek;
    return (first + day - 1) * SecondsPerDay + change.hour * 3600 + change.minute * SecondsPerMinute;
}

bool WindowsTimeZone::IsDaylight(int64_t localSeconds) const
{
    if (!HasDaylight())
        return false;
    int64_t year;
    unsigned month, day;
    CivilFromDays(FloorDiv(localSeconds, SecondsPerDay), year, month, day);
    // Both changes are compared on the local clock. With daylight time an hour ahead, an hour
    // repeated in autumn therefore counts as daylight time, its first reading, and so does the
    // hour skipped in spring.
    int64_t daylightFrom = ChangeInYear(toDaylight, year);
    int64_t standardFrom = ChangeInYear(toStandard, year);
    if (daylightFrom < standardFrom)
        return localSeconds >= daylightFrom && localSeconds < standardFrom;
    return localSeconds >= daylightFrom || localSeconds < standardFrom; // the southern half
}

// Each change as a moment: to daylight time on the standard clock, to
// standard time on the daylight clock.
bool WindowsTimeZone::IsDaylightAtUtc(int64_t utcSeconds) const
{
    if (!HasDaylight())
        return false;
    int64_t year;
    unsigned month, day;
    CivilFromDays(FloorDiv(utcSeconds, SecondsPerDay), year, month, day);
    // With biases 300, 0 and -60 and both changes at 2:00, daylight time starts at 07:00 UTC and
    // ends at 06:00 UTC.
    int64_t daylightFrom = ChangeInYear(toDaylight, year) + int64_t(bias + standardBias) * SecondsPerMinute;
    int64_t standardFrom = ChangeInYear(toStandard, year) + int64_t(bias + daylightBias) * SecondsPerMinute;
    if (daylightFrom < standardFrom)
        return utcSeconds >= daylightFrom && utcSeconds < standardFrom;
    return utcSeconds >= daylightFrom || utcSeconds < standardFrom;
}

int64_t WindowsTimeZone::BiasAt(int64_t localSeconds) const
{
    int64_t minutes = int64_t(bias) + int64_t(IsDaylight(localSeconds) ? daylightBias : standardBias);
    return minutes * SecondsPerMinute;
}

int64_t WindowsTimeZone::LocalToUtc(int64_t localSeconds) const
{
    return localSeconds + BiasAt(localSeconds);
}

int64_t WindowsTimeZone::UtcToLocal(int64_t utcSeconds) const
{
    int32_t offset = IsDaylightAtUtc(utcSeconds) ? DaylightOffset() : StandardOffset();
    return utcSeconds + int64_t(offset) * SecondsPerMinute;
}

int64_t WindowsTimeZone::LatestUtcOf(int64_t localSeconds) const
{
    // Reads the local time once on each clock, then converts both back: a reading counts only if
    // it gives the same local time again. In a zone without changes UtcToLocal uses the standard
    // offset alone, so the standard reading always holds.
    int64_t standard = localSeconds - int64_t(StandardOffset()) * SecondsPerMinute;
    int64_t daylight = localSeconds - int64_t(DaylightOffset()) * SecondsPerMinute;
    bool standardNames = UtcToLocal(standard) == localSeconds;
    bool daylightNames = UtcToLocal(daylight) == localSeconds;
    if (standardNames != daylightNames)
        return standardNames ? standard : daylight;
    // With biases 300, 0 and -60, a repeated 1:30 is 05:30 or 06:30 UTC, and 06:30 is returned. A
    // skipped 2:30 fits neither 06:30 nor 07:30, and 07:30 is returned.
    return std::max(standard, daylight); // both, or a time that is skipped
}
