/*
 * Picks one set of zone rules from the up to three forms an item stores, names it, and writes it
 * as iCalendar. SeriesZone parses the definitions, compares their rules byte by byte with the
 * structure, and lets those that agree supply the name. WriteTimeZone and TimeZoneParameter both
 * take the id from the resulting CalendarZone, so the times written refer to the VTIMEZONE by the
 * same name.
 */
#include "tnef/calendar_zone.h"

#include "tnef/icalendar.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The structure: three biases, then a year and a SYSTEMTIME for each
// change, to standard time first.
constexpr std::size_t StructSize = 48;
constexpr std::size_t StructStandardDateAt = 14;
constexpr std::size_t StructDaylightDateAt = 32;
constexpr std::size_t BiasesSize = 12;
constexpr std::size_t SystemTimeSize = 16;

// A zone definition: versions, the size of the header after it, a reserved
// word, the registry key name in UTF-16 after its length in characters, the
// count of rules, then the rules of 66 bytes each.
constexpr uint8_t DefinitionMajorVersion = 2;
constexpr std::size_t HeaderSizeAt = 2;
constexpr std::size_t KeyNameLengthAt = 6;
constexpr std::size_t KeyNameAt = 8;
constexpr std::size_t HeaderBeforeKeyName = 4; // reserved word and key length
constexpr std::size_t RuleCountSize = 2;
constexpr std::size_t RuleSize = 66;
constexpr std::size_t RuleFlagsAt = 4;
// Unlike the structure, a rule has no year words between these parts: 22 + 12 = 34, 34 + 16 = 50,
// and 50 + 16 = 66, the end of the rule.
constexpr std::size_t RuleBiasesAt = 22;
constexpr std::size_t RuleStandardDateAt = 34;
constexpr std::size_t RuleDaylightDateAt = 50;
constexpr uint16_t RuleIsEffective = 0x0002;

// The year the zone's changes are first written for: no time of an item
// comes before it.
constexpr int64_t FirstYear = 1601;
constexpr unsigned LastWeek = 5;
constexpr int MinutesPerHour = 60;
constexpr int32_t FurthestOffset = 14 * MinutesPerHour; // no zone is further from UTC

// Indexed by Change::weekday, 0 for Sunday, which ReadChange keeps below 7.
const char* const WeekDayNames[] = { "SU", "MO", "TU", "WE", "TH", "FR", "SA" };

// The effective rule of a definition and the key name it was given.
struct ZoneDefinition {
    std::string keyName;
    // Points into the string the definition was read from, so it is valid only while that string
    // lives unchanged. It is set in every definition ReadZoneDefinition returns.
    const uint8_t* rule = nullptr;
};

std::optional<ZoneDefinition> ReadZoneDefinition(const std::string& stored)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stored.data());
    std::size_t size = stored.size();
    if (size < KeyNameAt || bytes[0] != DefinitionMajorVersion)
        return std::nullopt;
    std::size_t headerSize = ReadLe16(bytes + HeaderSizeAt);
    std::size_t keyBytes = std::size_t(ReadLe16(bytes + KeyNameLengthAt)) * 2;
    // The header size counts from byte 4, just after its own field. A key name of 10 characters
    // takes 20 bytes, so the header size is at least 26, the rule count stands at byte 28 and the
    // rules start at 30 or later.
    std::size_t rulesAt = KeyNameAt - HeaderBeforeKeyName + headerSize;
    // Together these tests put the key name and the rule count before rulesAt, and rulesAt within
    // the data, so the reads below stay in bounds.
    if (headerSize < HeaderBeforeKeyName + keyBytes + RuleCountSize || rulesAt > size)
        return std::nullopt;
    ZoneDefinition definition;
    NameFromUtf16(bytes + KeyNameAt, keyBytes, definition.keyName);
    std::size_t rules = ReadLe16(bytes + KeyNameAt + keyBytes);
    // The stored count may promise more than there is: the loop ends at the last whole rule. The
    // first rule flagged as effective wins, and a definition without one counts as absent.
    for (std::size_t i = 0; i < rules && rulesAt + (i + 1) * RuleSize <= size; ++i) {
        const uint8_t* rule = bytes + rulesAt + i * RuleSize;
        if (ReadLe16(rule + RuleFlagsAt) & RuleIsEffective) {
            definition.rule = rule;
            return definition;
        }
    }
    return std::nullopt;
}

// Whether a rule says what the structure says: the same biases and changes.
bool RuleMatchesStruct(const uint8_t* rule, const uint8_t* structure)
{
    return std::memcmp(rule + RuleBiasesAt, structure, BiasesSize) == 0
        && std::memcmp(rule + RuleStandardDateAt, structure + StructStandardDateAt, SystemTimeSize) == 0
        && std::memcmp(rule + RuleDaylightDateAt, structure + StructDaylightDateAt, SystemTimeSize) == 0;
}

std::optional<WindowsTimeZone> ZoneOfRule(const uint8_t* rule)
{
    return WindowsTimeZone::FromFields(
        rule + RuleBiasesAt, rule + RuleStandardDateAt, rule + RuleDaylightDateAt);
}

// A name a TZID can carry: no control characters and no double quotes.
std::string CleanName(const std::string& name)
{
    std::string clean;
    // Taken as unsigned so that the bytes of UTF-8 sequences, 0x80 and up, pass the test. As
    // signed characters they would be negative and dropped.
    for (unsigned char c : name) {
        if (c >= 0x20 && c != 0x7F && c != '"')
            clean += char(c);
    }
    return clean;
}

std::string OffsetName(int32_t minutesEast)
{
    char text[16];
    // The sign is written apart because division and remainder would both carry it: -210 has to
    // become "-03:30".
    int32_t magnitude = minutesEast < 0 ? -minutesEast : minutesEast;
    std::snprintf(text, sizeof text, "%c%02d:%02d", minutesEast < 0 ? '-' : '+', magnitude / MinutesPerHour,
        magnitude % MinutesPerHour);
    return text;
}

std::string NameByOffsets(const WindowsTimeZone& rules)
{
    // For example "UTC-05:00/-04:00", or "UTC+01:00" for a zone without changes.
    std::string name = "UTC" + OffsetName(rules.StandardOffset());
    if (rules.HasDaylight()) {
        name += '/';
        name += OffsetName(rules.DaylightOffset());
    }
    return name;
}

// The name of the zone a rule was chosen from: a key name that goes with
// it, else the description, else its offsets.
std::string ZoneName(
    const std::vector<ZoneDefinition>& agreeing, const StoredZone& stored, const WindowsTimeZone& rules)
{
    // The order of the list decides: the first key name with anything left after cleaning is used.
    for (const ZoneDefinition& definition : agreeing) {
        std::string name = CleanName(definition.keyName);
        if (!name.empty())
            return name;
    }
    std::string description = CleanName(stored.description.value_or(""));
    return description.empty() ? NameByOffsets(rules) : description;
}

std::string Offset(int32_t minutesEast)
{
    std::string text = OffsetName(minutesEast);
    // Drops the colon at index 3, which relies on the hours having two digits.
    return text.erase(3, 1); // "+0100"
}

void Observance(ICalendarLines& out, const char* kind, const WindowsTimeZone::Change& change,
    int32_t offsetFrom, int32_t offsetTo)
{
    out.Line("BEGIN", kind);
    // Local time on the clock the change leaves, the one TZOFFSETFROM describes, as iCalendar
    // expects of an observance.
    out.Line("DTSTART", BasicDateTimeText(WindowsTimeZone::ChangeInYear(change, FirstYear)));
    // Not every month has a fifth such weekday, so "5SU" would miss years. The last Sunday of
    // October becomes "BYDAY=-1SU;BYMONTH=10".
    std::string week = change.week == LastWeek ? "-1" : std::to_string(change.week);
    out.Line("RRULE",
        "FREQ=YEARLY;BYDAY=" + week + WeekDayNames[change.weekday]
            + ";BYMONTH=" + std::to_string(change.month));
    out.Line("TZOFFSETFROM", Offset(offsetFrom));
    out.Line("TZOFFSETTO", Offset(offsetTo));
    out.Line("END", kind);
}

bool IsReal(const WindowsTimeZone& rules)
{
    // FromFields limits each bias to a day, but two of them can add up to two days, so the sums
    // are tested here. Both offsets must pass, even where no change is kept.
    for (int32_t offset : { rules.StandardOffset(), rules.DaylightOffset() }) {
        if (offset > FurthestOffset || offset < -FurthestOffset)
            return false;
    }
    return true;
}

} // namespace

std::optional<CalendarZone> SeriesZone(const StoredZone& stored)
{
    // Neither FromStruct nor RuleMatchesStruct checks a length, so a structure that is too short
    // is treated as absent.
    const uint8_t* structure = stored.timeZoneStruct.size() >= StructSize
        ? reinterpret_cast<const uint8_t*>(stored.timeZoneStruct.data())
        : nullptr;
    std::optional<ZoneDefinition> series = ReadZoneDefinition(stored.seriesDefinition);
    std::optional<ZoneDefinition> start = ReadZoneDefinition(stored.startDefinition);
    std::optional<WindowsTimeZone> rules;
    std::vector<ZoneDefinition> agreeing;
    if (series && (!structure || RuleMatchesStruct(series->rule, structure)))
        rules = ZoneOfRule(series->rule);
    // Reached when there is no series definition, when it disagrees with the structure, or when
    // its biases were refused.
    if (!rules && structure)
        rules = WindowsTimeZone::FromStruct(structure);
    if (structure && rules) {
        // These definitions only lend a name. When the rules came from the structure, the start's
        // definition can still name them if it matches.
        for (const std::optional<ZoneDefinition>& definition : { series, start }) {
            if (definition && RuleMatchesStruct(definition->rule, structure))
                agreeing.push_back(*definition);
        }
    } else if (series && rules) {
        agreeing.push_back(*series);
    }
    // The last resort: the series definition gave no rules, and the structure is absent or has
    // biases out of range. If this rule is refused too, the test below returns nothing.
    if (!rules && start) {
        rules = ZoneOfRule(start->rule);
        agreeing.push_back(*start);
    }
    if (!rules || !IsReal(*rules))
        return std::nullopt;
    return CalendarZone { ZoneName(agreeing, stored, *rules), *rules };
}

CalendarZone FixedOffsetZone(int32_t minutesEast)
{
    WindowsTimeZone rules = WindowsTimeZone::FixedOffset(minutesEast);
    // 330 minutes gives the name "UTC+05:30".
    return { NameByOffsets(rules), rules };
}

void WriteTimeZone(ICalendarLines& out, const CalendarZone& zone)
{
    const WindowsTimeZone& rules = zone.rules;
    out.Line("BEGIN", "VTIMEZONE");
    out.Line("TZID", ICalendarLines::EscapeText(zone.id));
    if (rules.HasDaylight()) {
        // Each observance starts from the other one's offset, so the two calls pass the offsets in
        // opposite order.
        Observance(out, "STANDARD", rules.ToStandard(), rules.DaylightOffset(), rules.StandardOffset());
        Observance(out, "DAYLIGHT", rules.ToDaylight(), rules.StandardOffset(), rules.DaylightOffset());
    } else {
        // A VTIMEZONE needs at least one observance, so a zone without changes gets a single one
        // from 1601 on, with the same offset before and after.
        out.Line("BEGIN", "STANDARD");
        out.Line("DTSTART", BasicDateTimeText(DaysFromCivil(FirstYear, 1, 1) * SecondsPerDay));
        out.Line("TZOFFSETFROM", Offset(rules.StandardOffset()));
        out.Line("TZOFFSETTO", Offset(rules.StandardOffset()));
        out.Line("END", "STANDARD");
    }
    out.Line("END", "VTIMEZONE");
}

std::string TimeZoneParameter(const CalendarZone& zone)
{
    // A colon, semicolon or comma would end a bare parameter value, so such a name is quoted.
    // Parameters do not use the backslash escapes of the TZID property's text, which is why the id
    // is treated differently here.
    bool plain = zone.id.find_first_of(":;,") == std::string::npos;
    return ";TZID=" + (plain ? zone.id : ICalendarLines::QuoteParameter(zone.id));
}
