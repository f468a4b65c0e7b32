#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Times as calendar items store them: file times (100 ns since 1601), TNEF
// date attributes, minutes since 1601 in local time, and the Windows time
// zone description that turns local times into UTC.

constexpr int64_t SecondsPerMinute = 60;
constexpr int64_t SecondsPerDay = 86400;
constexpr uint32_t MinutesPerDay = 1440;

// Rounds towards minus infinity.
constexpr int64_t FloorDiv(int64_t value, int64_t divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// Days since 1970-01-01 of a civil date and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);

// Seconds since 1970 as a civil date and time of day.
struct CivilTime {
    int64_t year;
    unsigned month, day, hour, minute, second;
};
CivilTime CivilFromSeconds(int64_t seconds);
// "YYYYMMDDTHHMMSS", the basic form of ISO 8601 that iCalendar writes.
std::string BasicDateTimeText(int64_t seconds);

// A file time as seconds since 1970, whatever its value.
int64_t SecondsFromFileTime(uint64_t ticks);
// Seconds since 1970; nothing for a file time of 0 (never set) or one past
// the year 9999.
std::optional<int64_t> UnixFromFileTime(uint64_t ticks);
// A TNEF date attribute: year, month, day, hour, minute, second, weekday.
struct DateAttribute {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// Its fields as they stand; nothing for one too short to hold them.
std::optional<DateAttribute> ReadDateAttribute(const uint8_t* data, std::size_t length);
// Seconds since 1970; nothing for a date that is not one.
std::optional<int64_t> UnixFromDateAttribute(const uint8_t* data, std::size_t length);
// Minutes since 1601 as seconds since 1970 (the same clock, local or UTC).
int64_t SecondsFromMinutes1601(uint32_t minutes);

// A Windows time zone: a bias, and when one is kept, the yearly change to
// and from daylight saving time ("the second Sunday of March at 2:00").
class WindowsTimeZone {
public:
    // A yearly change: in its month, the week-th such weekday, at a time of
    // day on the clock it leaves.
    struct Change {
        unsigned month = 0; // 0: no change kept
        unsigned weekday = 0; // 0 Sunday
        unsigned week = 0; // 1-4, 5 the last
        unsigned hour = 0, minute = 0;
    };

    // From the 48-byte structure calendar items carry; nothing for biases
    // beyond a day.
    static std::optional<WindowsTimeZone> FromStruct(const uint8_t* data);
    // From the three biases (12 bytes) and the two SYSTEMTIMEs of the
    // changes to standard and to daylight time, wherever they stand.
    static std::optional<WindowsTimeZone> FromFields(
        const uint8_t* biases, const uint8_t* standardDate, const uint8_t* daylightDate);
    // A zone that is always the same number of minutes east of UTC.
    static WindowsTimeZone FixedOffset(int32_t minutesEast);

    int64_t LocalToUtc(int64_t localSeconds) const;
    int64_t UtcToLocal(int64_t utcSeconds) const;
    // The latest moment a local time can name: the later reading of a time
    // the change to standard time repeats, and either reading of one the
    // change to daylight time skips.
    int64_t LatestUtcOf(int64_t localSeconds) const;

    bool HasDaylight() const { return toStandard.month != 0 && toDaylight.month != 0; }
    // Local minus UTC, in minutes.
    int32_t StandardOffset() const { return -(bias + standardBias); }
    int32_t DaylightOffset() const { return -(bias + daylightBias); }
    const Change& ToStandard() const { return toStandard; }
    const Change& ToDaylight() const { return toDaylight; }
    // Local seconds of the change in a year, on the clock it leaves.
    static int64_t ChangeInYear(const Change& change, int64_t year);

private:
    static Change ReadChange(const uint8_t* systemTime);
    bool IsDaylight(int64_t localSeconds) const;
    bool IsDaylightAtUtc(int64_t utcSeconds) const;
    int64_t BiasAt(int64_t localSeconds) const; // UTC minus local, seconds

    int32_t bias = 0, standardBias = 0, daylightBias = 0; // minutes
    Change toStandard, toDaylight;
};
