// Recurring appointments in their own time zone: each written rule is
// expanded by libical and compared with the pattern expanded here, on the
// zone's clock, and with the C library's reading of the zone in UTC.
#include "tnef/calendar.h"

#include "tests/support/recurrence_writer.h"
#include "tests/support/tnef_writer.h"
#include "tests/tnef/ical_checks.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace chrono = std::chrono;

constexpr uint16_t PropMessageClass = 0x001A;
constexpr uint16_t PropSubject = 0x0037;
constexpr uint32_t NameStartWhole = 0x820D;
constexpr uint32_t NameEndWhole = 0x820E;
constexpr uint32_t NameRecurrence = 0x8216;
constexpr uint32_t NameTimeZoneStruct = 0x8233;
constexpr uint32_t NameTimeZoneDescription = 0x8234;
constexpr uint32_t NameZoneDefinitionStart = 0x825E;
constexpr uint32_t NameZoneDefinitionSeries = 0x8260;

// Sunday counts as 0 here, as it does in a POSIX rule's day field and in `c_encoding()`, so
// weekday numbers pass between them unchanged.
constexpr uint16_t Sunday = 0;

// One yearly change of a Windows zone: the week-th weekday of a month.
struct ZoneChange {
    // Week 5 means the last such weekday of the month, even when the month has only four. A month
    // of 0 means that the zone has no yearly change, which is what `FixedZone` leaves in place.
    uint16_t month = 0, weekday = Sunday, week = 0, hour = 0;
};

std::string SystemTime(const ZoneChange& change)
{
    // Eight 16-bit words: year, month, weekday, day, hour, minute, second, millisecond. With the
    // year at 0 the date recurs yearly, and the day field holds the week number instead of a day
    // of the month.
    return Le16(0) + Le16(change.month) + Le16(change.weekday) + Le16(change.week) + Le16(change.hour)
        + Le16(0) + Le16(0) + Le16(0);
}

// A zone as Windows describes it, and the same zone as a POSIX TZ string
// for the C library.
struct Zone {
    const char* name = "";
    // The daylight bias is added to the base bias. Central Europe has -60 and -60, so its summer
    // time is -120 minutes west, which is UTC+2.
    int32_t bias = 0, daylightBias = 0; // minutes west of UTC
    ZoneChange toStandard, toDaylight;
    std::string posix;

    // Base, standard and daylight bias, in that order; the standard one is 0 in all zones here.
    // The casts keep the two's complement bits, so -60 goes out as 0xFFFFFFC4.
    std::string Biases() const { return Le32(uint32_t(bias)) + Le32(0) + Le32(uint32_t(daylightBias)); }
    // The 48-byte structure calendar items carry.
    std::string Struct() const
    {
        // 12 bytes of biases, then twice a 16-bit year and a 16-byte date: 12 + 18 + 18 = 48.
        return Biases() + Le16(0) + SystemTime(toStandard) + Le16(0) + SystemTime(toDaylight);
    }
    // One rule of a zone definition (66 bytes).
    std::string Rule(uint16_t flags, uint16_t year) const
    {
        // The size field counts what follows the first four bytes: 66 - 4 = 62, or 0x003E. The
        // parts are 8 bytes of fields, 14 zero bytes, 12 of biases and two 16-byte dates, so a
        // change to any of them must be matched in this constant.
        return std::string("\x02\x01", 2) + Le16(0x003E) + Le16(flags) + Le16(year) + std::string(14, '\0')
            + Biases() + SystemTime(toStandard) + SystemTime(toDaylight);
    }
};

constexpr uint16_t RuleEffective = 0x0003; // effective, and the series' own

// A zone definition as Outlook stores it: versions, header size, key name
// in UTF-16, then its rules.
std::string Definition(const std::u16string& keyName, const std::vector<std::string>& rules)
{
    std::string key;
    for (char16_t unit : keyName)
        key += Le16(uint16_t(unit));
    // The key's length is given in UTF-16 units, not bytes, while the size written before the
    // header counts its bytes. For the 23 letters of "W. Europe Standard Time" the length is 23
    // and the header size 2 + 2 + 46 + 2 = 52.
    std::string header = Le16(0x0002) + Le16(uint16_t(keyName.size())) + key + Le16(uint16_t(rules.size()));
    std::string bytes = std::string("\x02\x01", 2) + Le16(uint16_t(header.size())) + header;
    for (const std::string& rule : rules)
        bytes += rule;
    return bytes;
}

// Builds a zone with no summer time from an offset counted eastwards. Both the bias and the POSIX
// string count westwards, so the sign turns in each: 345 gives a bias of -345 and "XXX-5:45", and
// -330 gives 330 and "XXX5:30".
Zone FixedZone(int32_t minutesEast)
{
    // Hours and minutes are split from the magnitude, because dividing -330 directly would put a
    // second sign on the minutes.
    int32_t magnitude = minutesEast < 0 ? -minutesEast : minutesEast;
    std::ostringstream posix;
    posix << "XXX" << (minutesEast > 0 ? "-" : "") << magnitude / 60 << ":" << magnitude % 60;
    Zone zone;
    zone.name = "fixed";
    zone.bias = -minutesEast;
    zone.posix = posix.str();
    return zone;
}

// The change to standard time comes first in these initializers, but the POSIX string names the
// start of summer time first. Both descriptions must say the same thing, since the stream is
// written from one and the expected UTC times come from the other.
const Zone CentralEurope { "Central Europe", -60, -60, { 10, Sunday, 5, 3 }, { 3, Sunday, 5, 2 },
    "CET-1CEST,M3.5.0/2,M10.5.0/3" };
const Zone UsEastern { "US Eastern", 300, -60, { 11, Sunday, 1, 2 }, { 3, Sunday, 2, 2 },
    "EST5EDT,M3.2.0/2,M11.1.0/2" };
// South of the equator the change to standard time falls in April and the one to summer time in
// October, so summer time runs across the new year.
const Zone Sydney { "Sydney", -600, -60, { 4, Sunday, 1, 3 }, { 10, Sunday, 1, 2 },
    "AEST-10AEDT,M10.1.0/2,M4.1.0/3" };
const Zone NewZealand { "New Zealand", -720, -60, { 4, Sunday, 1, 3 }, { 9, Sunday, 5, 2 },
    "NZST-12NZDT,M9.5.0/2,M4.1.0/3" };

// Local times read by the C library in a POSIX zone.
class PosixZone {
public:
    // Sets the TZ variable for the whole process until the object is destroyed, so two of them
    // must not be used from different threads. Nested objects restore correctly because they are
    // destroyed in reverse order.
    explicit PosixZone(const std::string& rule)
    {
        const char* old = std::getenv("TZ");
        // The value is copied because `setenv` may invalidate the pointer that `getenv` returned.
        if (old)
            saved = old;
        hadOne = old != nullptr;
        setenv("TZ", rule.c_str(), 1);
        tzset();
    }
    ~PosixZone()
    {
        // A TZ that was unset has to be unset again: an empty TZ is not the same thing, and
        // `saved` alone could not tell the two apart.
        if (hadOne)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore the old zone a second time, possibly while another object's zone is in
    // force.
    PosixZone(const PosixZone&) = delete;
    PosixZone& operator=(const PosixZone&) = delete;

    // Reads the local time in whatever zone is current, so a `PosixZone` must be alive around the
    // call. Being static, the function cannot enforce that, and without one the answer follows the
    // machine's own zone.
    static std::time_t Utc(chrono::sys_days day, int minuteOfDay)
    {
        chrono::year_month_day date(day);
        std::tm local {};
        local.tm_year = int(date.year()) - 1900;
        local.tm_mon = int(unsigned(date.month())) - 1;
        local.tm_mday = int(unsigned(date.day()));
        local.tm_hour = minuteOfDay / 60;
        local.tm_min = minuteOfDay % 60;
        // A negative flag lets `mktime` work out from the zone's rule whether summer time applies.
        // With 0, a July time in Central Europe would be read as standard time and come out an
        // hour off.
        local.tm_isdst = -1;
        return std::mktime(&local);
    }

private:
    std::string saved;
    bool hadOne = false;
};

uint64_t FileTimeOfUnix(std::time_t seconds)
{
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    return FileTimeOf(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

// Callers here leave out the time and so get local midnight of the day, the form in which the blob
// holds its start, end and deleted dates.
uint32_t Minutes1601(chrono::sys_days day, int minuteOfDay = 0)
{
    chrono::year_month_day date(day);
    return MinutesSince1601(
               int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())), minuteOfDay / 60, 0)
        + uint32_t(minuteOfDay % 60);
}

// A recurrence pattern in Outlook's terms, and its instances reckoned day
// by day on the local calendar.
struct LocalPattern {
    enum Kind { EveryNDays, Weekly, MonthDay, MonthNth, MonthLast } kind = EveryNDays;
    bool yearly = false;
    unsigned interval = 1; // days, weeks, or months (years for yearly)
    // `weekDays` is a bit mask with Sunday at bit 0, so 0x02 is Monday and 0x20 Friday.
    // `weekOfMonth` runs from 1 to 5, where 5 means the last.
    unsigned weekDays = 0, monthDay = 0, weekOfMonth = 0, firstDayOfWeek = 1;
    // Must itself be an instance: days and weeks are counted from it, and months step from its
    // month.
    chrono::sys_days first;

    unsigned Months() const { return yearly ? interval * 12 : interval; }

    // The instance in a month, if the month has one.
    std::optional<chrono::sys_days> InMonth(chrono::year_month month) const
    {
        // A day the month lacks is pulled back to its last day, so a pattern on the 31st gives 30
        // April and 28 February instead of skipping them.
        unsigned last = unsigned((month / chrono::last).day());
        if (kind == MonthDay)
            return chrono::sys_days(month / std::min(monthDay, last));
        if (kind == MonthLast)
            return chrono::sys_days(month / last);
        // Counts all days that match the mask together, not each weekday apart. For Saturday and
        // Sunday (0x41) in February 2027 the matches are 6, 7, 13 and so on, so the second is
        // Sunday the 7th, not a day of the second weekend.
        std::vector<chrono::sys_days> days;
        for (unsigned d = 1; d <= last; ++d) {
            chrono::sys_days day(month / d);
            if (weekDays & (1u << chrono::weekday(day).c_encoding()))
                days.push_back(day);
        }
        if (days.empty())
            return std::nullopt;
        // Any weekday occurs at least four times a month, so positions 1 to 4 exist for every mask
        // that is not empty. A position of 0 makes `at` throw.
        return weekOfMonth == 5 ? days.back() : days.at(weekOfMonth - 1);
    }

    bool WeeklyOn(chrono::sys_days day) const
    {
        // Goes back to the start of the week holding the day. Adding 7 first keeps the unsigned
        // difference from wrapping: with weeks starting on Monday, a Sunday gives (0 + 7 - 1) % 7
        // = 6 days back.
        auto weekStart = [this](chrono::sys_days d) {
            unsigned back = (chrono::weekday(d).c_encoding() + 7 - firstDayOfWeek) % 7;
            return d - chrono::days(back);
        };
        // Whole weeks are compared, not the days elapsed since `first`. With an interval of 2 from
        // Monday 4 January 2027, Tuesday the 5th is in week 0 and counts, the 11th is in week 1
        // and does not, and the 18th is in week 2 and does.
        long weeks = (weekStart(day) - weekStart(first)).count() / 7;
        return weeks % interval == 0 && (weekDays & (1u << chrono::weekday(day).c_encoding()));
    }

    // Returns exactly `limit` days in ascending order, deleted ones included. The interval must be
    // at least 1, and a weekly pattern needs a bit in `weekDays`, or its loop never ends.
    std::vector<chrono::sys_days> Instances(std::size_t limit) const
    {
        std::vector<chrono::sys_days> out;
        if (kind == EveryNDays) {
            for (std::size_t k = 0; k < limit; ++k)
                out.push_back(first + chrono::days(long(k * interval)));
        } else if (kind == Weekly) {
            for (chrono::sys_days day = first; out.size() < limit; day += chrono::days(1)) {
                if (WeeklyOn(day))
                    out.push_back(day);
            }
        } else {
            chrono::year_month_day start(first);
            chrono::year_month month = start.year() / start.month();
            // Steps the month rather than the previous instance, so a shortened day does not carry
            // over: from 31 January come 28 February and then 31 March.
            for (; out.size() < limit; month += chrono::months(Months())) {
                std::optional<chrono::sys_days> day = InMonth(month);
                // The pattern's day in the first month can lie before `first`. `RandomPattern`
                // relies on this being dropped: for the 10th, searched from 20 January, the answer
                // is 10 February.
                if (day && *day >= first)
                    out.push_back(*day);
            }
        }
        return out;
    }
};

// The blob of a pattern, as Outlook writes it.
RecurrenceBlob BlobOf(const LocalPattern& p)
{
    RecurrenceBlob blob;
    blob.firstDayOfWeek = p.firstDayOfWeek;
    blob.weekDays = p.weekDays;
    switch (p.kind) {
    case LocalPattern::EveryNDays:
        blob.frequency = RecurrenceBlob::Daily;
        blob.patternType = RecurrenceBlob::DayPattern;
        // Daily periods are stored in minutes, so every second day is 2880. Weekly ones are stored
        // in weeks.
        blob.period = p.interval * 1440;
        break;
    case LocalPattern::Weekly:
        blob.frequency = RecurrenceBlob::Weekly;
        blob.patternType = RecurrenceBlob::WeekPattern;
        blob.period = p.interval;
        break;
    case LocalPattern::MonthDay:
    case LocalPattern::MonthNth:
    case LocalPattern::MonthLast:
        blob.frequency = p.yearly ? RecurrenceBlob::Yearly : RecurrenceBlob::Monthly;
        blob.patternType = p.kind == LocalPattern::MonthDay ? RecurrenceBlob::MonthPattern
            : p.kind == LocalPattern::MonthNth              ? RecurrenceBlob::MonthNthPattern
                                                            : RecurrenceBlob::MonthEndPattern;
        // Yearly patterns are stored in months too, so a yearly interval of 1 becomes 12.
        blob.period = p.Months();
        // A pattern on the last day has no `monthDay` of its own, so 31 stands in the blob for it.
        blob.monthDay = p.kind == LocalPattern::MonthLast ? 31 : p.monthDay;
        blob.weekOfMonth = p.weekOfMonth;
        break;
    }
    return blob;
}

// The random test casts 0, 1 and 2 to this type, so the values must stay consecutive from 0.
enum class End { Count, Date, Never };

// A recurring appointment: its pattern at a local time of day, how it ends,
// its deleted instances, and what the stream says of its zone.
struct Series {
    LocalPattern pattern;
    int startMinute = 9 * 60; // local
    int durationMinutes = 60;
    End end = End::Count;
    // Used for every kind of ending: a series ending by date ends on the day of its count-th
    // instance, and in an open-ended one it still limits which instances can be deleted.
    unsigned count = 12;
    std::vector<std::size_t> deleted; // indices of deleted instances
    Zone zone = CentralEurope;
    bool writeStruct = true;
    std::optional<std::string> seriesDefinition, startDefinition, description;

    std::vector<chrono::sys_days> Days(std::size_t limit) const
    {
        // The limit matters only for open-ended series; the others have exactly `count` instances
        // whatever the caller asks for.
        return pattern.Instances(end == End::Never ? limit : count);
    }

    std::string Stream() const
    {
        std::vector<chrono::sys_days> days = Days(count);
        RecurrenceBlob blob = BlobOf(pattern);
        blob.startDate = Minutes1601(pattern.first);
        blob.startOffset = uint32_t(startMinute);
        // Counted from midnight of the starting day, so it passes 1440 when the appointment runs
        // into the next day: 23:59 plus two hours is 1439 + 120 = 1559.
        blob.endOffset = uint32_t(startMinute + durationMinutes);
        blob.endType = end == End::Count ? RecurrenceBlob::EndByCount
            : end == End::Date           ? RecurrenceBlob::EndByDate
                                         : RecurrenceBlob::NoEnd;
        blob.occurrences = count;
        // Only the day of the last instance is stored, as local midnight, without its time.
        if (end == End::Date)
            blob.endDate = Minutes1601(days.back());
        // `days` holds `count` entries, so an index of `count` or more throws here.
        for (std::size_t index : deleted)
            blob.deleted.push_back(Minutes1601(days.at(index)));
        std::time_t start;
        {
            // The block ends the zone's hold on TZ as soon as the start has been converted.
            PosixZone local(zone.posix);
            start = PosixZone::Utc(pattern.first, startMinute);
        }
        TnefPropertyBlock props;
        props.AddString8(PropMessageClass, "IPM.Appointment")
            .AddString8(PropSubject, "Series")
            .AddNamedSystimeIn(AppointmentSetGuid, 0x8001, NameStartWhole, FileTimeOfUnix(start))
            .AddNamedSystimeIn(
                AppointmentSetGuid, 0x8002, NameEndWhole, FileTimeOfUnix(start + durationMinutes * 60))
            .AddNamedBinaryIn(AppointmentSetGuid, 0x8003, NameRecurrence, blob.Bytes());
        // With neither structure nor definitions, what is left of the zone is the gap between the
        // UTC start and the blob's local start. For 00:15 at UTC+5:45 the start property says
        // 18:30 the day before, while the blob says minute 15.
        if (writeStruct)
            props.AddNamedBinaryIn(AppointmentSetGuid, 0x8004, NameTimeZoneStruct, zone.Struct());
        if (description)
            props.AddNamedString8In(AppointmentSetGuid, 0x8005, NameTimeZoneDescription, *description);
        if (seriesDefinition)
            props.AddNamedBinaryIn(AppointmentSetGuid, 0x8006, NameZoneDefinitionSeries, *seriesDefinition);
        if (startDefinition)
            props.AddNamedBinaryIn(AppointmentSetGuid, 0x8007, NameZoneDefinitionStart, *startDefinition);
        return TnefWriter().MessageHeader(1252, "IPM.Appointment").MessageProperties(props).Bytes();
    }
};

struct Written {
    std::string text;
    Component root;
    // Points into the tree that `root` owns, so it is valid only while `root` is.
    icalcomponent* event = nullptr;
};

// Carries the series through the whole path: stream, reader, iCalendar text and libical's parser.
// Failures are recorded without stopping, so callers must check `event` before using it.
Written Write(const Series& series)
{
    Written written;
    std::string stream = series.Stream();
    CalendarItem item;
    EXPECT_TRUE(ReadCalendarItem(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), item));
    written.text = ICalendarText(item);
    written.root.reset(icalparser_parse_string(written.text.c_str()));
    if (written.root) {
        EXPECT_EQ(ParseErrors(written.root.get()), 0) << written.text;
        written.event = icalcomponent_get_first_component(written.root.get(), ICAL_VEVENT_COMPONENT);
    }
    EXPECT_TRUE(written.event) << written.text;
    return written;
}

std::string Text(const icaltimetype& time)
{
    char text[40];
    // The "Z" makes the clock part of the comparison: a rule written in UTC yields instances that
    // end in "Z" and so cannot equal the output of `LocalText`, even where the digits agree.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d%s", time.year, time.month, time.day, time.hour,
        time.minute, icaltime_is_utc(time) ? "Z" : "");
    return text;
}

std::string LocalText(chrono::sys_days day, int minuteOfDay)
{
    icaltimetype time = icaltime_null_time();
    chrono::year_month_day date(day);
    time.year = int(date.year());
    time.month = int(unsigned(date.month()));
    time.day = int(unsigned(date.day()));
    time.hour = minuteOfDay / 60;
    time.minute = minuteOfDay % 60;
    return Text(time);
}

std::string UtcText(std::time_t seconds)
{
    icaltimetype time = icaltime_from_timet_with_zone(seconds, 0, icaltimezone_get_utc_timezone());
    return Text(time);
}

// What libical makes of the written event: its instances on the clock the
// rule is written in and in UTC, up to a limit, and its excluded dates.
struct Expanded {
    std::vector<std::string> local, utc, excluded;
};

// Without a rule all three lists stay empty. Excluded dates are gathered separately and not taken
// out of the instances, so a deleted instance appears both in `utc` and in `excluded`.
Expanded Expand(icalcomponent* event, std::size_t limit)
{
    Expanded out;
    icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    if (!rrule)
        return out;
    icaltimetype start = icalcomponent_get_dtstart(event);
    icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), start);
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && out.local.size() < limit;
         t = icalrecur_iterator_next(it)) {
        out.local.push_back(Text(t));
        out.utc.push_back(UtcText(icaltime_as_timet_with_zone(t, t.zone)));
    }
    icalrecur_iterator_free(it);
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        // Takes the component as well, so that a TZID on the date can be resolved to the zone
        // defined in the same calendar.
        icaltimetype date = icalproperty_get_datetime_with_component(p, event);
        out.excluded.push_back(UtcText(icaltime_as_timet_with_zone(date, date.zone)));
    }
    return out;
}

// The series as it should come out, in the same terms.
Expanded Expected(const Series& series, std::size_t limit)
{
    Expanded out;
    // Must outlive the loop below, since `PosixZone::Utc` reads each day in the zone it sets.
    PosixZone local(series.zone.posix);
    std::vector<chrono::sys_days> days = series.Days(limit);
    for (chrono::sys_days day : days) {
        out.local.push_back(LocalText(day, series.startMinute));
        out.utc.push_back(UtcText(PosixZone::Utc(day, series.startMinute)));
    }
    for (std::size_t index : series.deleted)
        out.excluded.push_back(out.utc.at(index));
    return out;
}

// Above the largest count the tests use (30), so that the limit cuts only open-ended series.
constexpr std::size_t OpenEndedLimit = 40;

// When one list is the beginning of the other, the shorter side shows "(none)", which tells a
// missing or surplus instance from a wrong one.
std::string FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return (i < got.size() ? got[i] : "(none)") + " for " + (i < want.size() ? want[i] : "(none)");
}

// Whether libical expands the written series as expected: in UTC always,
// and on the zone's clock when the rule is written in local time.
std::string Mismatch(const Series& series)
{
    Written written = Write(series);
    if (!written.event)
        return "no event";
    // One instance more than the limit is asked for. Finite series are compared at full length, so
    // an instance too many shows up as a difference.
    Expanded got = Expand(written.event, OpenEndedLimit + 1);
    Expanded want = Expected(series, OpenEndedLimit);
    // `min` keeps the resize from padding a short list with empty strings; an open-ended series
    // that stops early then fails on its length.
    if (series.end == End::Never)
        got.utc.resize(std::min(got.utc.size(), OpenEndedLimit));
    if (got.utc != want.utc)
        return "instances in UTC differ: " + FirstDifference(got.utc, want.utc);
    // The UTC lists are equal by now, so `got.local` has at least as many entries as `want.local`
    // and the resize can only trim it.
    got.local.resize(want.local.size());
    if (got.local != want.local)
        return "instances on the zone's clock differ: " + FirstDifference(got.local, want.local);
    if (got.excluded != want.excluded)
        return "excluded dates differ: " + FirstDifference(got.excluded, want.excluded);
    return "";
}

using Day = chrono::sys_days;
constexpr chrono::year Y2027 { 2027 };

TEST(CalendarZone, SeriesNearMidnightKeepEveryLocalDayEastAndWest)
{
    struct Case {
        const char* name;
        LocalPattern pattern;
        int startMinute;
        Zone zone;
        bool writeStruct;
    };
    auto pattern = [](LocalPattern::Kind kind, unsigned interval, Day first) {
        LocalPattern p;
        p.kind = kind;
        p.interval = interval;
        p.first = first;
        return p;
    };
    // 01:00 at UTC+10 is 15:00 UTC on 31 December, so the instance falls in another year, month
    // and day by UTC.
    LocalPattern newYear = pattern(LocalPattern::MonthDay, 1, Day(Y2027 / 1 / 1));
    newYear.yearly = true;
    newYear.monthDay = 1;
    // In UTC this lands on the 30th in January but on the 27th in February, so no single day of
    // the month in UTC describes it.
    LocalPattern thirtyFirst = pattern(LocalPattern::MonthDay, 1, Day(Y2027 / 1 / 31));
    thirtyFirst.monthDay = 31;
    LocalPattern thirtieth = pattern(LocalPattern::MonthDay, 1, Day(Y2027 / 1 / 30));
    thirtieth.monthDay = 30;
    // At UTC+10 Monday 01:00 is still Sunday in UTC and Tuesday 01:00 is Monday. In UTC the pair
    // falls into two different Monday-based weeks, which an interval of 2 would pull apart.
    LocalPattern fortnightly = pattern(LocalPattern::Weekly, 2, Day(Y2027 / 1 / 4));
    fortnightly.weekDays = 0x06; // Monday, Tuesday
    fortnightly.firstDayOfWeek = 1;
    LocalPattern lastFriday = pattern(LocalPattern::MonthNth, 1, Day(Y2027 / 1 / 29));
    lastFriday.weekDays = 0x20;
    lastFriday.weekOfMonth = 5;
    LocalPattern lastDay = pattern(LocalPattern::MonthLast, 1, Day(Y2027 / 1 / 31));
    // Fourteen Mondays from 1 March reach 31 May and cross the changes of 14 March in the US and
    // 28 March in Europe. Central Europe's 00:30 is 23:30 UTC on Sunday before the change and
    // 22:30 after it.
    LocalPattern summer = pattern(LocalPattern::Weekly, 1, Day(Y2027 / 3 / 1));
    summer.weekDays = 0x02;
    const Case cases[] = {
        { "1 January at 01:00, UTC+10", newYear, 60, FixedZone(600), true },
        { "the 31st at 01:00, UTC+10", thirtyFirst, 60, FixedZone(600), true },
        { "the 30th at 20:00, UTC-8", thirtieth, 20 * 60, FixedZone(-480), true },
        { "Monday and Tuesday fortnightly at 01:00, UTC+10", fortnightly, 60, FixedZone(600), true },
        { "the last Friday at 22:30, UTC-5:30 named by no zone", lastFriday, 22 * 60 + 30, FixedZone(-330),
            false },
        { "the last day at 00:15, UTC+5:45 named by no zone", lastDay, 15, FixedZone(345), false },
        { "Mondays at 00:30 across summer time, Central Europe", summer, 30, CentralEurope, true },
        { "Mondays at 20:00 across summer time, US Eastern", summer, 20 * 60, UsEastern, true },
    };
    for (const Case& test : cases) {
        Series series;
        series.pattern = test.pattern;
        series.startMinute = test.startMinute;
        series.zone = test.zone;
        series.writeStruct = test.writeStruct;
        series.count = 14;
        series.deleted = { 3 };
        EXPECT_EQ(Mismatch(series), "") << test.name << "\n" << Write(series).text;
    }
}

TEST(CalendarZone, LastInstanceEndsTheSeriesWhateverTheClockSays)
{
    // Daily until a day in summer time, and until 31 October 2027 at 02:30,
    // an hour Central Europe passes twice that night.
    for (int startMinute : { 9 * 60, 2 * 60 + 30 }) {
        Series series;
        series.pattern.kind = LocalPattern::EveryNDays;
        series.pattern.first = Day(Y2027 / 10 / 20);
        series.startMinute = startMinute;
        series.end = End::Date;
        series.count = 12; // 20 to 31 October
        Written written = Write(series);
        ASSERT_TRUE(written.event);
        // The limit of 20 leaves room for surplus instances. Comparing local times avoids choosing
        // between 00:30 and 01:30 UTC, which are both 02:30 that night. The end also has to use
        // the offset of the last day: 09:00 is 07:00 UTC on the 20th but 08:00 on the 31st.
        Expanded got = Expand(written.event, 20);
        ASSERT_EQ(got.local.size(), 12u) << written.text;
        EXPECT_EQ(got.local.back(), LocalText(Day(Y2027 / 10 / 31), startMinute));
    }
}

TEST(CalendarZone, ZoneIsTheOneTheStreamChose)
{
    // The series' definition agrees with the structure: its key name and
    // rule. It disagrees (a client changed the structure): the structure,
    // named by its description. Only the start's definition: its rule.
    const std::string agreeing = Definition(
        u"W. Europe Standard Time", { Sydney.Rule(0, 2006), CentralEurope.Rule(RuleEffective, 2007) });
    struct Case {
        const char* name;
        bool writeStruct;
        std::optional<std::string> series, start, description;
        const char* tzid;
        const char* firstUtc; // 2027-07-05 at 09:00 local
    };
    const Case cases[] = {
        { "agreeing definition", true, agreeing, std::nullopt, std::string("ignored"),
            "W. Europe Standard Time", "2027-07-05T07:00Z" },
        { "disagreeing definition", true,
            Definition(u"AUS Eastern Standard Time", { Sydney.Rule(RuleEffective, 2007) }), std::nullopt,
            std::string("(UTC+01:00) Amsterdam, Berlin; \"Rome\""), "(UTC+01:00) Amsterdam, Berlin; Rome",
            "2027-07-05T07:00Z" },
        { "start's definition only", false, std::nullopt,
            Definition(u"AUS Eastern Standard Time", { Sydney.Rule(RuleEffective, 2007) }), std::nullopt,
            "AUS Eastern Standard Time", "2027-07-04T23:00Z" },
        { "structure only", true, std::nullopt, std::nullopt, std::nullopt, "UTC+01:00/+02:00",
            "2027-07-05T07:00Z" },
    };
    for (const Case& test : cases) {
        Series series;
        series.pattern.kind = LocalPattern::Weekly;
        series.pattern.weekDays = 0x02;
        series.pattern.first = Day(Y2027 / 7 / 5);
        series.writeStruct = test.writeStruct;
        series.seriesDefinition = test.series;
        series.startDefinition = test.start;
        series.description = test.description;
        // Sets the UTC start as well as the expected instances, so it must be the zone that the
        // reader is meant to settle on.
        series.zone = test.start ? Sydney : CentralEurope;
        Written written = Write(series);
        ASSERT_TRUE(written.event) << test.name;
        icalcomponent* zone = icalcomponent_get_first_component(written.root.get(), ICAL_VTIMEZONE_COMPONENT);
        ASSERT_TRUE(zone) << test.name;
        EXPECT_STREQ(
            icalproperty_get_tzid(icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY)), test.tzid)
            << test.name;
        icaltimetype start = icalcomponent_get_dtstart(written.event);
        // A zone here shows that the start's TZID was matched to the calendar's own VTIMEZONE.
        ASSERT_TRUE(start.zone) << test.name << "\n" << written.text;
        EXPECT_EQ(UtcText(icaltime_as_timet_with_zone(start, start.zone)), test.firstUtc) << test.name;
        EXPECT_EQ(Mismatch(series), "") << test.name;
    }
    // A definition cut anywhere names nothing: the structure decides.
    for (std::size_t size = 0; size < agreeing.size(); ++size) {
        Series series;
        series.pattern.first = Day(Y2027 / 7 / 5);
        series.seriesDefinition = agreeing.substr(0, size);
        Written written = Write(series);
        ASSERT_TRUE(written.event) << size;
        icalcomponent* zone = icalcomponent_get_first_component(written.root.get(), ICAL_VTIMEZONE_COMPONENT);
        ASSERT_TRUE(zone) << size;
        EXPECT_STREQ(icalproperty_get_tzid(icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY)),
            "UTC+01:00/+02:00")
            << size;
    }
}

// Patterns as Outlook makes them: the first instance is the first day on
// or after the day chosen that the pattern falls on.
LocalPattern RandomPattern(std::mt19937& random)
{
    auto pick = [&random](unsigned low, unsigned high) {
        return std::uniform_int_distribution<unsigned>(low, high)(random);
    };
    LocalPattern p;
    Day chosen = Day(chrono::year(int(pick(2025, 2031))) / 1 / 1) + chrono::days(pick(0, 364));
    // Monday, Friday, the weekend, Monday to Friday, every day, Monday with Wednesday, and Tuesday
    // with Thursday.
    const unsigned daySets[] = { 0x02, 0x20, 0x41, 0x3E, 0x7F, 0x0A, 0x14 };
    switch (pick(0, 6)) {
    case 0:
        p.kind = LocalPattern::EveryNDays;
        p.interval = pick(1, 5);
        p.first = chosen;
        return p;
    case 1:
    case 2:
        p.kind = LocalPattern::Weekly;
        p.interval = pick(1, 3);
        p.weekDays = pick(1, 0x7F);
        // libical 3.0 groups the weeks of a rule with an interval wrongly
        // when they start on a day from Tuesday to Saturday: only Sunday
        // and Monday can be checked by it then.
        p.firstDayOfWeek = p.interval == 1 ? pick(0, 6) : pick(0, 1);
        break;
    case 3:
        p.kind = LocalPattern::MonthDay;
        // Half the draws come from 28 to 31, so that months too short for the day turn up often.
        p.monthDay = pick(0, 1) ? pick(1, 31) : pick(28, 31);
        p.interval = pick(1, 3);
        break;
    case 4:
        p.kind = LocalPattern::MonthNth;
        p.weekDays = daySets[pick(0, 6)];
        p.weekOfMonth = pick(1, 5);
        p.interval = pick(1, 2);
        break;
    case 5:
        p.kind = LocalPattern::MonthLast;
        p.interval = pick(1, 2);
        break;
    default: {
        p.yearly = true;
        p.interval = 1;
        bool nth = pick(0, 1);
        p.kind = nth ? LocalPattern::MonthNth : LocalPattern::MonthDay;
        chrono::year_month_day date(chosen);
        p.monthDay = unsigned(date.day());
        p.weekDays = 1u << pick(0, 6);
        p.weekOfMonth = pick(1, 5);
        break;
    }
    }
    // The first instance: on or after the chosen day.
    p.first = chosen;
    // The search uses an interval of 1 because the interval counts from the first instance, not
    // from the chosen day. For the 10th of every third month chosen on 20 January, the series
    // starts on 10 February; stepping by three would wrongly start it on 10 April.
    LocalPattern any = p;
    any.interval = 1;
    p.first = any.Instances(1).front();
    return p;
}

TEST(CalendarZone, RandomSeriesExpandAsTheirPatterns)
{
    // The fixed seed repeats the same series on each run. Patterns and settings draw from this one
    // generator, so an added or removed draw changes every series after it.
    std::mt19937 random(20270104);
    auto pick
        = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int32_t fixedOffsets[] = { -720, -600, -480, -300, -210, -60, 60, 330, 345, 540, 600, 780, 840 };
    const Zone daylightZones[] = { CentralEurope, UsEastern, Sydney, NewZealand };
    struct Sweep {
        const char* name;
        bool daylight;
        int patterns;
    };
    for (const Sweep& sweep :
        { Sweep { "fixed-offset zones", false, 300 }, Sweep { "DST zones", true, 200 } }) {
        std::vector<std::string> wrong;
        for (int i = 0; i < sweep.patterns; ++i) {
            Series series;
            series.pattern = RandomPattern(random);
            // The upper bounds 3 and 12 are the last indices of the two arrays above and must
            // change with them.
            series.zone = sweep.daylight ? daylightZones[pick(0, 3)] : FixedZone(fixedOffsets[pick(0, 12)]);
            // Near midnight half the time; never in the night hours a change
            // of clocks skips or repeats.
            series.startMinute
                = pick(0, 1) ? pick(0, 59) + (pick(0, 1) ? 0 : 23 * 60) : pick(4 * 60, 23 * 60);
            series.durationMinutes = pick(1, 4) * 30;
            series.end = End(pick(0, 2));
            series.count = unsigned(pick(1, 30));
            if (series.count > 3)
                series.deleted = { std::size_t(pick(1, int(series.count) - 1)) };
            std::string mismatch = Mismatch(series);
            // Mismatches are collected instead of failing one by one, so that a single message
            // gives their number and one full example.
            if (!mismatch.empty())
                wrong.push_back(mismatch + "\n" + Write(series).text);
        }
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << sweep.patterns << " in " << sweep.name
                                   << " expand wrongly; the first:\n"
                                   << (wrong.empty() ? "" : wrong.front());
    }
}

} // namespace
