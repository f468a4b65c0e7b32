/*
 * Writes a calendar item as an iCalendar object, one content line at a time. WriteICalendar sends
 * the header, the zone, the main event and then its changed instances to a single ICalendarLines,
 * which repairs the UTF-8, folds, and counts every piece against the limit. The helpers build
 * names, parameters and values and leave folding to Line, but have to escape or quote texts
 * themselves. What cannot be written becomes a warning. Once the limit is passed further lines are
 * ignored, so helpers need no check of their own; TakeObject comes last because it moves the text
 * out.
 */
#include "tnef/icalendar.h"

#include "tnef/calendar.h"
#include "tnef/calendar_time.h"
#include "tnef/calendar_zone.h"
#include "tnef/tnef_names.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char LineEnd[] = "\r\n";
// One less than sizeof, which counts the closing NUL: 2 octets here and 3 for the fold break.
constexpr std::size_t LineEndSize = sizeof LineEnd - 1;
constexpr char FoldBreak[] = "\r\n "; // a folded line goes on after a space
constexpr std::size_t FoldBreakSize = sizeof FoldBreak - 1;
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

// What iCalendar readers accept: four-digit years from the first of the
// Windows clock on, and counts a series could really hold.
constexpr int64_t FirstWritableYear = 1601;
constexpr int64_t LastWritableYear = 9999;
constexpr uint32_t LargestWritableCount = 999999;

// The mask keeps the top two bits, which are 10 in every UTF-8 byte after a character's first. In
// the pair C3 A9, A9 gives 80 and is a continuation, while C3 gives C0 and starts the character.
bool IsContinuation(unsigned char c) { return (c & Utf8ContinuationMask) == Utf8Continuation; }

// The argument has to be unsigned: as a negative char, a byte of 0x80 or more would be below 0x20,
// and all non-ASCII text would be dropped.
bool IsLeftOut(unsigned char c) { return (c < 0x20 && c != '\t') || c == Delete; }

// Indexed by the bit number in a day mask and by the first day of the week, so Sunday has to stay
// at 0.
const char* const WeekDayNames[] = { "SU", "MO", "TU", "WE", "TH", "FR", "SA" };

std::string OutOfRangeWarning(const std::string& name)
{
    return name + " outside the years 1601 to 9999 is left out";
}

// A date, a time in UTC, or a local time of the item's zone.
std::string TimeParameters(const CalendarTime& time, const CalendarItem& item)
{
    // Asked first because a plain date takes no zone. A local time of an item without a zone gets
    // no parameter, and as its text has no Z either, it is read as the reader's own local time.
    if (time.date)
        return ";VALUE=DATE";
    return time.local && item.zone ? TimeZoneParameter(*item.zone) : "";
}

// False, with a warning and no line, for a time that cannot be written.
bool TimeLine(ICalendarLines& out, const char* name, const CalendarTime& time, const CalendarItem& item)
{
    if (!IsICalendarWritable(time)) {
        out.Warn(OutOfRangeWarning(name));
        return false;
    }
    out.Line(name + TimeParameters(time, item), ICalendarTimeText(time));
    return true;
}

// An absent text gives no line, while a present but empty one gives the name with an empty value.
void TextLine(ICalendarLines& out, const char* name, const std::optional<std::string>& text)
{
    if (text)
        out.Line(name, ICalendarLines::EscapeText(*text));
}

// A person without an SMTP address is still named; the address then says
// that there is none, as a calendar address must be a URI.
std::string CalendarAddress(const CalendarPerson& person)
{
    std::string address;
    // Line writes a value as it is given, so a line break inside an address would start a content
    // line of its own. An address with nothing left after this counts as missing.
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

// Each attendee's parameters are joined before the line is written. A resource named Room 1
// without an address or an answer becomes ATTENDEE;CN="Room
// 1";CUTYPE=RESOURCE;ROLE=NON-PARTICIPANT:invalid:nomail; PARTSTAT appears only when an answer is
// known.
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

// Null for a state without a name, which makes Availability leave out the line that would carry
// it.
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

// A cancelled item is CANCELLED whatever its busy state, but keeps its TRANSP. State 3 gives
// OPAQUE, CONFIRMED and OOF; an unknown state such as 9 still gives OPAQUE and CONFIRMED, without
// the last line. With neither fact known nothing is written.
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
    if (sensitivity)
        out.Line("CLASS", ICalendarClassName(*sensitivity));
}

// Bit 0 is Sunday and bit 6 Saturday, so a mask of 0x3E, bits 1 to 5, gives MO,TU,WE,TH,FR. A mask
// without any of these bits gives an empty list.
std::string WeekDayList(uint32_t days)
{
    std::string list;
    for (int day = 0; day < 7; ++day) {
        if (!(days & (1u << day)))
            continue;
        if (!list.empty())
            list += ',';
        list += WeekDayNames[day];
    }
    return list;
}

// A day some months lack falls on their last day, as the series does.
std::string MonthDayParts(int day, bool mayBeMissing)
{
    if (day < FirstDayNotInEveryMonth || !mayBeMissing)
        return ";BYMONTHDAY=" + std::to_string(day);
    // Lists every day from 28 up to the one wanted and lets BYSETPOS=-1 pick the last the month
    // has. Day 31 gives BYMONTHDAY=28,29,30,31, which falls on 31 January, 30 April and 28 or 29
    // February; BYMONTHDAY=31 alone would skip the shorter months.
    std::string days;
    for (int d = ShortestMonth; d <= day; ++d) {
        if (d != ShortestMonth)
            days += ',';
        days += std::to_string(d);
    }
    return ";BYMONTHDAY=" + days + ";BYSETPOS=-1";
}

// The first form that applies wins: the last day of the month, then a fixed day, then a week
// position; a monthDay of 0 means that none is given. In the last form BYSETPOS counts among all
// the listed days, so mask 4 in week 2 gives BYDAY=TU;BYSETPOS=2, and week 5 becomes -1, the last
// one, as many months have no fifth.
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

// The series' end as a COUNT or an UNTIL, when it can be written.
std::string EndPart(ICalendarLines& out, const CalendarRecurrence& recurrence)
{
    const RecurrencePattern& pattern = recurrence.pattern;
    // COUNT and UNTIL may not stand in one rule, so at most one is returned. An end that cannot be
    // written leaves the rule without one, and the series then runs on with only the warning to
    // tell of it.
    if (pattern.end == RecurrenceEnd::Count) {
        if (pattern.occurrences >= 1 && pattern.occurrences <= LargestWritableCount)
            return ";COUNT=" + std::to_string(pattern.occurrences);
        out.Warn("COUNT outside 1 to 999999 is left out");
    } else if (recurrence.until) {
        if (IsICalendarWritable(*recurrence.until))
            return ";UNTIL=" + ICalendarTimeText(*recurrence.until);
        out.Warn(OutOfRangeWarning("UNTIL"));
    }
    return "";
}

// Puts the rule together from its parts, and warns through `out` about an end it has to drop.
// Every second week on Monday and Wednesday (mask 0x0A), ten times, with weeks starting on Monday,
// gives FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10;WKST=MO.
std::string RecurrenceRule(ICalendarLines& out, const CalendarRecurrence& recurrence)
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
    // An interval of 1 is what a rule without INTERVAL means, and 0 is not a legal value, so both
    // are left unwritten.
    if (pattern.interval > 1)
        rule += ";INTERVAL=" + std::to_string(pattern.interval);
    if (pattern.frequency == RecurrenceFrequency::Weekly)
        rule += ";BYDAY=" + WeekDayList(pattern.weekDays);
    if (pattern.frequency == RecurrenceFrequency::Yearly)
        rule += ";BYMONTH=" + std::to_string(recurrence.month);
    if (pattern.frequency == RecurrenceFrequency::Monthly || pattern.frequency == RecurrenceFrequency::Yearly)
        rule += MonthParts(recurrence);
    rule += EndPart(out, recurrence);
    // With an interval above 1 the first day of the week decides which days share a week, and so
    // which are skipped. The value has to be 0 to 6 already, as it indexes the seven names
    // unchecked.
    if (pattern.frequency == RecurrenceFrequency::Weekly)
        rule += std::string(";WKST=") + WeekDayNames[pattern.firstDayOfWeek];
    return rule;
}

void Recurrence(ICalendarLines& out, const CalendarItem& item, const CalendarRecurrence& recurrence)
{
    out.Line("RRULE", RecurrenceRule(out, recurrence));
    std::string dates;
    for (const CalendarTime& time : recurrence.excluded) {
        if (IsICalendarWritable(time)) {
            if (!dates.empty())
                dates += ',';
            dates += ICalendarTimeText(time);
        } else
            out.Warn(OutOfRangeWarning("EXDATE"));
    }
    // All the dates share one line and so one set of parameters, taken from the first: the
    // excluded times have to be of one form, all dates, all UTC or all local. Text in `dates` also
    // proves that the list has a front.
    if (!dates.empty())
        out.Line("EXDATE" + TimeParameters(recurrence.excluded.front(), item), dates);
}

// Written alike into the main event and every changed instance: a reader joins an instance to its
// series by the UID they share.
void Identity(ICalendarLines& out, const CalendarItem& item)
{
    TextLine(out, "UID", item.uid);
    if (item.sequence)
        out.Line("SEQUENCE", std::to_string(*item.sequence));
    if (item.stamp)
        TimeLine(out, "DTSTAMP", { *item.stamp, false }, item);
}

// The event; answers whether its recurrence was written, which needs the
// start it is reckoned from.
bool Event(ICalendarLines& out, const CalendarItem& item)
{
    out.Line("BEGIN", "VEVENT");
    Identity(out, item);
    bool started = item.start && TimeLine(out, "DTSTART", *item.start, item);
    if (item.end)
        TimeLine(out, "DTEND", *item.end, item);
    TextLine(out, "SUMMARY", item.summary);
    TextLine(out, "LOCATION", item.location);
    TextLine(out, "DESCRIPTION", item.description);
    People(out, item);
    Availability(out, item.cancelled, item.busyStatus);
    Classification(out, item.sensitivity);
    bool recurring = item.recurrence && started;
    if (recurring)
        Recurrence(out, item, *item.recurrence);
    else if (item.recurrence)
        out.Warn("the recurrence is left out with its DTSTART");
    out.Line("END", "VEVENT");
    return recurring;
}

bool IsWritable(const CalendarOverride& changed)
{
    return IsICalendarWritable(changed.recurrenceId) && IsICalendarWritable(changed.start)
        && IsICalendarWritable(changed.end);
}

// A changed instance: the series' event with its own times and texts.
void Override(ICalendarLines& out, const CalendarItem& item, const CalendarOverride& changed)
{
    // All three times are checked before anything is written, because TimeLine would drop just the
    // bad line. An event left without its RECURRENCE-ID would pass for a second series event with
    // the same UID.
    if (!IsWritable(changed)) {
        out.Warn(OutOfRangeWarning("a changed instance"));
        return;
    }
    out.Line("BEGIN", "VEVENT");
    Identity(out, item);
    TimeLine(out, "RECURRENCE-ID", changed.recurrenceId, item);
    TimeLine(out, "DTSTART", changed.start, item);
    TimeLine(out, "DTEND", changed.end, item);
    // A text the instance does not change is repeated from the series, since this event stands in
    // for the whole instance.
    TextLine(out, "SUMMARY", changed.summary ? changed.summary : item.summary);
    TextLine(out, "LOCATION", changed.location ? changed.location : item.location);
    People(out, item);
    Availability(out, item.cancelled, changed.busyStatus ? changed.busyStatus : item.busyStatus);
    Classification(out, item.sensitivity);
    out.Line("END", "VEVENT");
}

// Cuts before at most `room` octets, never inside a character; a text that
// is not UTF-8 is cut where it stands, so folding always advances.
std::size_t FoldCut(const std::string& line, std::size_t start, std::size_t room)
{
    // The octet at `cut` exists, as Fold calls this only while more than `room` octets are left.
    // If a two-octet character sits at offsets 74 and 75 of a first line, offset 75 is a
    // continuation, so the cut moves back to 74 and the character goes whole to the next line.
    std::size_t cut = start + room;
    while (cut > start && IsContinuation(static_cast<unsigned char>(line[cut])))
        --cut;
    return cut > start ? cut : start + room;
}

} // namespace

const char* ICalendarMethodName(CalendarMethod method)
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

std::string ICalendarTimeText(const CalendarTime& time)
{
    // A date keeps only what stands before the T, so 20240131T090000 becomes 20240131. The Z marks
    // UTC and is added only to a time that is not local.
    std::string text = BasicDateTimeText(time.seconds);
    if (time.date)
        return text.substr(0, text.find('T'));
    return time.local ? text : text + "Z";
}

bool IsICalendarWritable(const CalendarTime& time)
{
    int64_t year;
    unsigned month, day;
    // Plain division rounds toward zero and would put times before the epoch in the wrong day: -1
    // / 86400 is 0, not -1. Only the year is judged; month and day are filled in and ignored.
    CivilFromDays(FloorDiv(time.seconds, SecondsPerDay), year, month, day);
    return year >= FirstWritableYear && year <= LastWritableYear;
}

// Personal and private share one class, as iCalendar has no separate word for them; normal and any
// unknown value become PUBLIC.
const char* ICalendarClassName(uint32_t sensitivity)
{
    if (sensitivity == SensitivityPersonal || sensitivity == SensitivityPrivate)
        return "PRIVATE";
    if (sensitivity == SensitivityConfidential)
        return "CONFIDENTIAL";
    return "PUBLIC";
}

ICalendarLines::ICalendarLines(uint64_t sizeLimit, ICalendarKeep kept)
    : limit(sizeLimit)
    , keep(kept)
{
}

void ICalendarLines::Line(const std::string& nameAndParameters, const std::string& value)
{
    if (over)
        return;
    std::string line = nameAndParameters + ":" + value;
    // Repaired while the line is whole, since FoldCut finds the bounds of characters by their
    // continuation bytes. The value is not escaped here, so a TEXT value has to come through
    // EscapeText first.
    MakeValidUtf8(line);
    Fold(line);
}

// Folds by octets, not characters. A plain line of 200 octets goes out as pieces of 75, 74 and 51;
// with two breaks of 3 octets and the line end of 2 that counts as 208. A line of exactly 75 is
// not folded.
void ICalendarLines::Fold(const std::string& line)
{
    std::size_t room = ICalendarLineOctets;
    std::size_t start = 0;
    while (line.size() - start > room) {
        std::size_t cut = FoldCut(line, start, room);
        Append(line.data() + start, cut - start);
        Append(FoldBreak, FoldBreakSize);
        start = cut;
        room = ICalendarLineOctets - 1; // the leading space counts
    }
    Append(line.data() + start, line.size() - start);
    Append(LineEnd, LineEndSize);
}

void ICalendarLines::Append(const char* bytes, std::size_t count)
{
    if (over)
        return;
    // Compared by subtraction because size + count could wrap round for a very large limit, while
    // `size` never passes `limit`. With a limit of 100 and 90 used, 10 more octets fit and 11 do
    // not.
    if (count > limit - size) {
        over = true;
        // A fresh string can give the memory back, where clear() may keep it. `size` stays at what
        // fitted, so for an object over its limit it is not the full size.
        text = std::string(); // what was kept goes
        return;
    }
    size += count;
    if (keep == ICalendarKeep::Text)
        text.append(bytes, count);
}

// Call once, when the last line is written: the text is moved out, while the size and warnings are
// copied.
ICalendarObject ICalendarLines::TakeObject()
{
    ICalendarObject object;
    object.size = size;
    object.overLimit = over;
    object.warnings = warnings;
    object.text = std::move(text);
    return object;
}

// Unlike Line, this still works after the limit is passed, so the reasons gathered by then are not
// lost. The order is that of first mention.
void ICalendarLines::Warn(const std::string& warning)
{
    if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end())
        warnings.push_back(warning);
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
            // A CR before an LF writes nothing and leaves the break to the LF, so CR LF gives one
            // \n and a lone CR still gives its own. The text a;b, CR LF, c becomes a\;b\nc.
            // Escaping twice would double the backslashes.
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

// The quotes are always added, so a colon, semicolon or comma, as in "Sales: North, East", cannot
// end the parameter early. The tab is named apart because IsLeftOut lets it through.
std::string ICalendarLines::QuoteParameter(const std::string& value)
{
    std::string quoted = "\"";
    for (unsigned char c : value) {
        if (c != '"' && !IsLeftOut(c) && c != '\t')
            quoted += char(c);
    }
    return quoted + "\"";
}

uint64_t ICalendarLimit(uint64_t streamSize)
{
    // Divides the cap instead of multiplying the stream size, which could overflow. Past this test
    // the product is at most the cap. An empty stream gives a limit of 0, so even the first line
    // passes it.
    if (streamSize > ICalendarSizeLimit / ICalendarGrowthLimit)
        return ICalendarSizeLimit;
    return streamSize * ICalendarGrowthLimit;
}

ICalendarObject WriteICalendar(const CalendarItem& item, uint64_t limit, ICalendarKeep keep)
{
    ICalendarLines out(limit, keep);
    out.Line("BEGIN", "VCALENDAR");
    out.Line("PRODID", "-//Tobrin//Tobrin " TOBRIN_VERSION "//EN");
    out.Line("VERSION", "2.0");
    out.Line("METHOD", ICalendarMethodName(item.method));
    // The zone is defined before the events whose times name it.
    if (item.zone)
        WriteTimeZone(out, *item.zone);
    bool recurring = Event(out, item);
    // A changed instance needs both a series to change and a UID to find it by; without either it
    // would read as an event of its own.
    if (recurring && item.uid) {
        for (const CalendarOverride& changed : item.recurrence->overrides) {
            // Append would refuse these lines anyway; stopping here saves building them for a long
            // list of instances.
            if (out.Over())
                break;
            Override(out, item, changed);
        }
    }
    out.Line("END", "VCALENDAR");
    return out.TakeObject();
}

// For callers that want the text alone: no size limit applies, and the warnings are dropped with
// the rest of the object.
std::string ICalendarText(const CalendarItem& item)
{
    return WriteICalendar(item, ICalendarNoLimit, ICalendarKeep::Text).text;
}

std::string UpperHexText(const std::string& bytes)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * bytes.size());
    // Unsigned, so that the shift gives an index of 0 to 15 for bytes of 0x80 and above too: 0xAF
    // gives A, then F.
    for (unsigned char c : bytes) {
        text += Hex[c >> 4];
        text += Hex[c & 0x0F];
    }
    return text;
}

std::string UidFromFields(const char* prefix, std::initializer_list<std::string> fields)
{
    constexpr uint64_t FnvOffset = 1469598103934665603ull;
    constexpr uint64_t FnvPrime = 1099511628211ull;
    uint64_t hash = FnvOffset;
    for (const std::string& field : fields) {
        for (unsigned char c : field)
            hash = (hash ^ c) * FnvPrime;
        // The newline keeps the borders between fields in the hash: without it "ab", "c" and "a",
        // "bc" would give the same UID. Changing it, the constants or the order of fields gives
        // the same item a new UID, and calendars would take it for another event.
        hash = (hash ^ '\n') * FnvPrime;
    }
    // Sixteen digits and the closing NUL. Padding with zeros keeps the length the same for small
    // hashes, and the cast fits the argument to %llx where uint64_t is another type.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(prefix) + hex;
}
