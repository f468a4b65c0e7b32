#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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

// Seconds since 1970; nothing for a file time of 0 (never set) or one past
// the year 9999.
std::optional<int64_t> UnixFromFileTime(uint64_t ticks);
// A TNEF date attribute: year, month, day, hour, minute, second, weekday.
std::optional<int64_t> UnixFromDateAttribute(const uint8_t* data, std::size_t length);
// Minutes since 1601 as seconds since 1970 (the same clock, local or UTC).
int64_t SecondsFromMinutes1601(uint32_t minutes);

// A Windows time zone: a bias, and when one is kept, the yearly change to
// and from daylight saving time ("the second Sunday of March at 2:00").
class WindowsTimeZone {
public:
    // From the 48-byte structure calendar items carry; nothing for biases
    // beyond a day.
    static std::optional<WindowsTimeZone> FromStruct(const uint8_t* data);

    int64_t LocalToUtc(int64_t localSeconds) const;
    int64_t UtcToLocal(int64_t utcSeconds) const;

private:
    struct Change {
        unsigned month = 0; // 0: no change kept
        unsigned weekday = 0; // 0 Sunday
        unsigned week = 0; // 1-4, 5 the last
        unsigned hour = 0, minute = 0;
    };
    static Change ReadChange(const uint8_t* systemTime);
    static int64_t ChangeInYear(const Change& change, int64_t year); // local seconds
    bool IsDaylight(int64_t localSeconds) const;
    int64_t BiasAt(int64_t localSeconds) const; // UTC minus local, seconds

    int32_t bias = 0, standardBias = 0, daylightBias = 0; // minutes
    Change toStandard, toDaylight;
};
