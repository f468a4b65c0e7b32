#include "tnef/icalendar.h"

#include "tnef/calendar.h"
#include "tnef/calendar_time.h"
#include "tnef/calendar_zone.h"

#include <cstdio>

namespace {

constexpr const char* LineEnd = "\r\n";
constexpr unsigned char Utf8Continuation = 0x80;
constexpr unsigned char Utf8ContinuationMask = 0xC0;
constexpr unsigned char Delete = 0x7F;

// Busy states beyond free and tentative.
constexpr uint32_t BusyBusy = 2;
constexpr uint32_t BusyOutOfOffice = 3;
constexpr uint32_t BusyWorkingElsewhere = 4;

constexpr uint32_t SensitivityPersonal = 1;
constexpr uint32_t SensitivityPrivate = 2;
constexpr uint32_t SensitivityConfidential = 3;

// A day of the month from here on may not be in every month; the series
// then falls on the month's last day.
constexpr int FirstDayNotInEveryMonth = 29;
constexpr int ShortestMonth = 28;
constexpr uint32_t LastWeekOfMonth = 5;
constexpr unsigned February = 2;

bool IsContinuation(unsigned char c) { return (c & Utf8ContinuationMask) == Utf8Continuation; }

bool IsLeftOut(unsigned char c) { return (c < 0x20 && c != '\t') || c == Delete; }

const char* const WeekDayNames[] = { "SU", "MO", "TU", "WE", "TH", "FR", "SA" };

std::string FormatTime(const CalendarTime& time)
{
    int64_t days = FloorDiv(time.seconds, SecondsPerDay);
    int64_t inDay = time.seconds - days * SecondsPerDay;
    int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    char text[32];
    if (time.date)
        std::snprintf(text, sizeof text, "%04lld%02u%02u", static_cast<long long>(year), month, day);
    else
        std::snprintf(text, sizeof text, "%04lld%02u%02uT%02u%02u%02u%s", static_cast<long long>(year), month,
            day, unsigned(inDay / 3600), unsigned(inDay / 60 % 60), unsigned(inDay % 60),
            time.local ? "" : "Z");
    return text;
}

// A date, a time in UTC, or a local time of the item's zone.
std::string TimeParameters(const CalendarTime& time, const CalendarItem& item)
{
    if (time.date)
        return ";VALUE=DATE";
    return time.local && item.zone ? TimeZoneParameter(*item.zone) : "";
}

void TimeLine(ICalendarLines& out, const char* name, const CalendarTime& time, const CalendarItem& item)
{
    out.Line(name + TimeParameters(time, item), FormatTime(time));
}

void TextLine(ICalendarLines& out, const char* name, const std::optional<std::string>& text)
{
    if (text)
        out.Line(name, ICalendarLines::EscapeText(*text));
}

const char* MethodName(CalendarMethod method)
{
    switch (method) {
    case CalendarMethod::Request:
        return "REQUEST";
    case CalendarMethod::Reply:
        return "REPLY";
    case CalendarMethod::Cancel:
        return "CANCEL";
    case CalendarMethod::Publish:
        break;
    }
    return "PUBLISH";
}

// A person without an SMTP address is still named; the address then says
// that there is none, as a calendar address must be a URI.
std::string CalendarAddress(const CalendarPerson& person)
{
    std::string address;
    for (unsigned char c : person.address.value_or(""))
        address += IsLeftOut(c) || c == ' ' ? "" : std::string(1, char(c));
    return address.empty() ? "invalid:nomail" : "mailto:" + address;
}

std::string NameParameter(const CalendarPerson& person)
{
    return person.name ? ";CN=" + ICalendarLines::QuoteParameter(*person.name) : "";
}

const char* RoleParameters(AttendeeRole role)
{
    switch (role) {
    case AttendeeRole::Optional:
        return ";ROLE=OPT-PARTICIPANT";
    case AttendeeRole::Resource:
        return ";CUTYPE=RESOURCE;ROLE=NON-PARTICIPANT";
    case AttendeeRole::Required:
        break;
    }
    return ";ROLE=REQ-PARTICIPANT";
}

const char* ParticipationName(Participation participation)
{
    switch (participation) {
    case Participation::Accepted:
        return "ACCEPTED";
    case Participation::Declined:
        return "DECLINED";
    case Participation::Tentative:
        break;
    }
    return "TENTATIVE";
}

void People(ICalendarLines& out, const CalendarItem& item)
{
    if (item.organizer)
        out.Line("ORGANIZER" + NameParameter(*item.organizer), CalendarAddress(*item.organizer));
    for (const CalendarAttendee& attendee : item.attendees) {
        std::string parameters = NameParameter(attendee.person) + RoleParameters(attendee.role);
        if (attendee.participation)
            parameters += std::string(";PARTSTAT=") + ParticipationName(*attendee.participation);
        out.Line("ATTENDEE" + parameters, CalendarAddress(attendee.person));
    }
}

const char* BusyName(uint32_t busyStatus)
{
    switch (busyStatus) {
    case BusyFree:
        return "FREE";
    case BusyTentative:
        return "TENTATIVE";
    case BusyBusy:
        return "BUSY";
    case BusyOutOfOffice:
        return "OOF";
    case BusyWorkingElsewhere:
        return "WORKINGELSEWHERE";
    default:
        return nullptr;
    }
}

void Availability(ICalendarLines& out, bool cancelled, const std::optional<uint32_t>& busyStatus)
{
    if (busyStatus)
        out.Line("TRANSP", *busyStatus == BusyFree ? "TRANSPARENT" : "OPAQUE");
    if (cancelled)
        out.Line("STATUS", "CANCELLED");
    else if (busyStatus)
        out.Line("STATUS", *busyStatus == BusyTentative ? "TENTATIVE" : "CONFIRMED");
    if (busyStatus && BusyName(*busyStatus))
        out.Line("X-MICROSOFT-CDO-BUSYSTATUS", BusyName(*busyStatus));
}

void Classification(ICalendarLines& out, const std::optional<uint32_t>& sensitivity)
{
    if (!sensitivity)
        return;
    if (*sensitivity == SensitivityPersonal || *sensitivity == SensitivityPrivate)
        out.Line("CLASS", "PRIVATE");
    else if (*sensitivity == SensitivityConfidential)
        out.Line("CLASS", "CONFIDENTIAL");
    else
        out.Line("CLASS", "PUBLIC");
}

std::string WeekDayList(uint32_t days)
{
    std::string list;
    for (int day = 0; day < 7; ++day) {
        if (!(days & (1u << day)))
            continue;
        list += (list.empty() ? "" : ",") + std::string(WeekDayNames[day]);
    }
    return list;
}

// A day some months lack falls on their last day, as the series does.
std::string MonthDayParts(int day, bool mayBeMissing)
{
    if (day < FirstDayNotInEveryMonth || !mayBeMissing)
        return ";BYMONTHDAY=" + std::to_string(day);
    std::string days;
    for (int d = ShortestMonth; d <= day; ++d)
        days += (d == ShortestMonth ? "" : ",") + std::to_string(d);
    return ";BYMONTHDAY=" + days + ";BYSETPOS=-1";
}

std::string MonthParts(const CalendarRecurrence& recurrence)
{
    const RecurrencePattern& pattern = recurrence.pattern;
    if (pattern.lastDayOfMonth)
        return ";BYMONTHDAY=-1";
    if (pattern.monthDay) {
        // Every day of a month comes round each month but in February.
        bool mayBeMissing = pattern.frequency == RecurrenceFrequency::Monthly || recurrence.month == February;
        return MonthDayParts(int(pattern.monthDay), mayBeMissing);
    }
    int position = pattern.weekOfMonth == LastWeekOfMonth ? -1 : int(pattern.weekOfMonth);
    return ";BYDAY=" + WeekDayList(pattern.weekDays) + ";BYSETPOS=" + std::to_string(position);
}

std::string RecurrenceRule(const CalendarRecurrence& recurrence)
{
    const RecurrencePattern& pattern = recurrence.pattern;
    std::string rule;
    switch (pattern.frequency) {
    case RecurrenceFrequency::Daily:
        rule = "FREQ=DAILY";
        break;
    case RecurrenceFrequency::Weekly:
        rule = "FREQ=WEEKLY";
        break;
    case RecurrenceFrequency::Monthly:
        rule = "FREQ=MONTHLY";
        break;
    case RecurrenceFrequency::Yearly:
        rule = "FREQ=YEARLY";
        break;
    }
    if (pattern.interval > 1)
        rule += ";INTERVAL=" + std::to_string(pattern.interval);
    if (pattern.frequency == RecurrenceFrequency::Weekly)
        rule += ";BYDAY=" + WeekDayList(pattern.weekDays);
    if (pattern.frequency == RecurrenceFrequency::Yearly)
        rule += ";BYMONTH=" + std::to_string(recurrence.month);
    if (pattern.frequency == RecurrenceFrequency::Monthly || pattern.frequency == RecurrenceFrequency::Yearly)
        rule += MonthParts(recurrence);
    if (pattern.end == RecurrenceEnd::Count)
        rule += ";COUNT=" + std::to_string(pattern.occurrences);
    else if (recurrence.until)
        rule += ";UNTIL=" + FormatTime(*recurrence.until);
    if (pattern.frequency == RecurrenceFrequency::Weekly)
        rule += std::string(";WKST=") + WeekDayNames[pattern.firstDayOfWeek];
    return rule;
}

void Recurrence(ICalendarLines& out, const CalendarItem& item, const CalendarRecurrence& recurrence)
{
    out.Line("RRULE", RecurrenceRule(recurrence));
    if (recurrence.excluded.empty())
        return;
    std::string dates;
    for (const CalendarTime& time : recurrence.excluded)
        dates += (dates.empty() ? "" : ",") + FormatTime(time);
    out.Line("EXDATE" + TimeParameters(recurrence.excluded.front(), item), dates);
}

void Identity(ICalendarLines& out, const CalendarItem& item)
{
    TextLine(out, "UID", item.uid);
    if (item.sequence)
        out.Line("SEQUENCE", std::to_string(*item.sequence));
    if (item.stamp)
        out.Line("DTSTAMP", FormatTime({ *item.stamp, false }));
}

void Event(ICalendarLines& out, const CalendarItem& item)
{
    out.Line("BEGIN", "VEVENT");
    Identity(out, item);
    if (item.start)
        TimeLine(out, "DTSTART", *item.start, item);
    if (item.end)
        TimeLine(out, "DTEND", *item.end, item);
    TextLine(out, "SUMMARY", item.summary);
    TextLine(out, "LOCATION", item.location);
    TextLine(out, "DESCRIPTION", item.description);
    People(out, item);
    Availability(out, item.cancelled, item.busyStatus);
    Classification(out, item.sensitivity);
    if (item.recurrence)
        Recurrence(out, item, *item.recurrence);
    out.Line("END", "VEVENT");
}

// A changed instance: the series' event with its own times and texts.
void Override(ICalendarLines& out, const CalendarItem& item, const CalendarOverride& changed)
{
    out.Line("BEGIN", "VEVENT");
    Identity(out, item);
    TimeLine(out, "RECURRENCE-ID", changed.recurrenceId, item);
    TimeLine(out, "DTSTART", changed.start, item);
    TimeLine(out, "DTEND", changed.end, item);
    TextLine(out, "SUMMARY", changed.summary ? changed.summary : item.summary);
    TextLine(out, "LOCATION", changed.location ? changed.location : item.location);
    People(out, item);
    Availability(out, item.cancelled, changed.busyStatus ? changed.busyStatus : item.busyStatus);
    Classification(out, item.sensitivity);
    out.Line("END", "VEVENT");
}

} // namespace

void ICalendarLines::Line(const std::string& nameAndParameters, const std::string& value)
{
    std::string line = nameAndParameters + ":" + value;
    std::size_t room = ICalendarLineOctets;
    std::size_t start = 0;
    while (line.size() - start > room) {
        std::size_t cut = start + room;
        while (cut > start && IsContinuation(static_cast<unsigned char>(line[cut])))
            --cut; // never inside a character
        text.append(line, start, cut - start);
        text += LineEnd;
        text += ' ';
        start = cut;
        room = ICalendarLineOctets - 1; // the leading space counts
    }
    text.append(line, start, std::string::npos);
    text += LineEnd;
}

std::string ICalendarLines::EscapeText(const std::string& value)
{
    std::string escaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '\\' || c == ';' || c == ',') {
            escaped += '\\';
            escaped += char(c);
        } else if (c == '\r') {
            if (i + 1 == value.size() || value[i + 1] != '\n')
                escaped += "\\n";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (!IsLeftOut(c)) {
            escaped += char(c);
        }
    }
    return escaped;
}

std::string ICalendarLines::QuoteParameter(const std::string& value)
{
    std::string quoted = "\"";
    for (unsigned char c : value) {
        if (c != '"' && !IsLeftOut(c) && c != '\t')
            quoted += char(c);
    }
    return quoted + "\"";
}

std::string ICalendarText(const CalendarItem& item)
{
    ICalendarLines out;
    out.Line("BEGIN", "VCALENDAR");
    out.Line("PRODID", "-//Tobrin//Tobrin " TOBRIN_VERSION "//EN");
    out.Line("VERSION", "2.0");
    out.Line("METHOD", MethodName(item.method));
    if (item.zone)
        WriteTimeZone(out, *item.zone);
    Event(out, item);
    if (item.recurrence && item.uid) {
        for (const CalendarOverride& changed : item.recurrence->overrides)
            Override(out, item, changed);
    }
    out.Line("END", "VCALENDAR");
    return out.Text();
}
