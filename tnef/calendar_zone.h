#pragma once

#include "tnef/calendar_time.h"

#include <optional>
#include <string>

// The time zone a recurring item's times are written in: the rules that
// turn its local times into UTC and the name the iCalendar object gives it.

class ICalendarLines;

struct CalendarZone {
    std::string id;
    WindowsTimeZone rules;
};

// What a stream says of an item's zone, each as stored (empty when absent).
struct StoredZone {
    std::string timeZoneStruct; // the 48-byte structure of a series
    std::string seriesDefinition; // the zone definition of a series
    std::string startDefinition; // the zone definition of the start
    std::optional<std::string> description; // the zone's name as shown, UTF-8
};

// The zone a series is reckoned in, as calendar programs choose it: the
// effective rule of the series' definition when it agrees with the
// structure (or there is no structure), else the structure, else the start's
// definition. Named by a definition's key name where one agrees with the
// rule, else by the description, else by its offsets.
std::optional<CalendarZone> SeriesZone(const StoredZone& stored);

// A zone a whole number of minutes east of UTC, named by its offset.
CalendarZone FixedOffsetZone(int32_t minutesEast);

// The zone as a VTIMEZONE: its yearly changes, or its one offset.
void WriteTimeZone(ICalendarLines& out, const CalendarZone& zone);
// ";TZID=..." for a time of the zone, quoted when the name needs it.
std::string TimeZoneParameter(const CalendarZone& zone);
