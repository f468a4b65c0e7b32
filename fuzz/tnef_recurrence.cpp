// Any byte string as an appointment's recurrence pattern: read on its own,
// then inside a meeting request whose iCalendar object is written. No
// sanitizer report; every line of the object within 75 octets and ending
// CRLF; no more changed instances than the bytes could describe.
#include "tnef/calendar.h"
#include "tnef/recurrence.h"
#include "tnef/tnef_names.h"

#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t SmallestException = 14; // three times and the change flags
constexpr std::size_t LineOctets = 75;

// The first byte chooses an all-day event and whether a time zone is given.
constexpr uint8_t FlagAllDay = 0x01;
constexpr uint8_t FlagTimeZone = 0x02;
constexpr std::size_t TimeZoneSize = 48;

std::string Le16(uint16_t value) { return std::string { char(value & 0xFF), char(value >> 8) }; }
std::string Le32(uint32_t value) { return Le16(uint16_t(value)) + Le16(uint16_t(value >> 16)); }

const std::string AppointmentSet("\x02\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);

std::string NamedTag(uint16_t type, uint16_t id, uint32_t number)
{
    return Le16(type) + Le16(id) + AppointmentSet + Le32(0) + Le32(number);
}

std::string Padded(std::string value)
{
    value.append((4 - value.size() % 4) % 4, '\0');
    return value;
}

std::string Binary(uint16_t id, uint32_t number, const std::string& bytes)
{
    return NamedTag(0x0102, id, number) + Le32(1) + Le32(uint32_t(bytes.size())) + Padded(bytes);
}

std::string Attribute(uint32_t id, const std::string& data)
{
    uint16_t sum = 0;
    for (unsigned char c : data)
        sum = uint16_t(sum + c);
    return std::string(1, '\x01') + Le32(id) + Le32(uint32_t(data.size())) + data + Le16(sum);
}

std::string MeetingWith(const std::string& recurrence, uint8_t flags, const std::string& zone)
{
    const uint64_t start = 133800000000000000ull; // a day in 2025
    std::string props
        = NamedTag(0x0040, 0x8001, 0x820D) + Le32(uint32_t(start)) + Le32(uint32_t(start >> 32));
    props += NamedTag(0x000B, 0x8002, 0x8215) + Le32(flags & FlagAllDay);
    props += Binary(0x8003, 0x8216, recurrence);
    uint32_t count = 3;
    if (flags & FlagTimeZone) {
        props += Binary(0x8004, 0x8233, zone);
        ++count;
    }
    std::string stream = Le32(0x223E9F78) + Le16(0);
    stream += Attribute(0x00078008, std::string("IPM.Schedule.Meeting.Request") + '\0');
    return stream + Attribute(0x00069003, Le32(count) + props);
}

void CheckLines(const std::string& text)
{
    if (!IsValidUtf8(text))
        std::abort();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos || end - at > LineOctets)
            std::abort();
        at = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecurrencePattern pattern;
    if (ReadRecurrencePattern(data, size, 1251, pattern)
        && pattern.exceptions.size() > size / SmallestException)
        std::abort();
    if (size == 0)
        return 0;
    uint8_t flags = data[0];
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string zone;
    if (flags & FlagTimeZone) {
        zone = rest.substr(0, TimeZoneSize);
        zone.resize(TimeZoneSize, '\0');
        rest = rest.size() > TimeZoneSize ? rest.substr(TimeZoneSize) : std::string();
    }
    std::string stream = MeetingWith(rest, flags, zone);
    CalendarItem item;
    if (!ReadCalendarItem(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), item))
        std::abort(); // the class alone makes it a calendar item
    CheckLines(WriteICalendar(item, ICalendarLimit(stream.size()), ICalendarKeep::Text).text);
    return 0;
}
