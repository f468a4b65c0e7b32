#pragma once

#include "tnef/calendar_zone.h"
#include "tnef/mapi_values.h"
#include "tnef/message.h"
#include "tnef/recurrence.h"
#include "tnef/tnef_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A meeting request, a reply to one, a cancellation or a plain appointment
// carried by a TNEF stream, read into the terms of an iCalendar event and
// written as an iCalendar object.

enum class CalendarMethod { Publish, Request, Reply, Cancel };

enum class AttendeeRole { Required, Optional, Resource };

enum class Participation { Accepted, Declined, Tentative };

// A point in time: UTC seconds since 1970, or, for an all-day event, a
// date (its midnight counted the same way), or a time on the clock of the
// item's zone (counted as if that clock were UTC's).
struct CalendarTime {
    int64_t seconds = 0;
    bool date = false;
    bool local = false;
};

struct CalendarPerson {
    std::optional<std::string> name; // UTF-8
    std::optional<std::string> address; // an SMTP address
};

// One row of a message's recipient table (attRecipTable): the person (an
// address only where an SMTP one is known), the recipient type and whether
// the row is a meeting's organizer.
constexpr uint32_t RecipientTo = 1;
constexpr uint32_t RecipientCc = 2;
struct TnefRecipient {
    CalendarPerson person;
    uint32_t type = RecipientTo;
    bool organizer = false;
};

// The rows of a recipient table attribute: a u32 count, then each row's
// property list, texts in `codePage`; a row that does not read whole ends
// the table there.
std::vector<TnefRecipient> ReadRecipientTable(const uint8_t* data, uint32_t length, uint32_t codePage);

struct CalendarAttendee {
    CalendarPerson person;
    AttendeeRole role = AttendeeRole::Required;
    std::optional<Participation> participation;
};

// An instance of the series moved or changed.
struct CalendarOverride {
    CalendarTime recurrenceId; // where the series put it
    CalendarTime start, end;
    std::optional<std::string> summary;
    std::optional<std::string> location;
    std::optional<uint32_t> busyStatus;
};

struct CalendarRecurrence {
    RecurrencePattern pattern;
    std::optional<CalendarTime> until; // UTC, or a date
    unsigned month = 0; // yearly: the local month of the first instance
    std::vector<CalendarTime> excluded;
    std::vector<CalendarOverride> overrides;
};

// Busy states as stored.
constexpr uint32_t BusyFree = 0;
constexpr uint32_t BusyTentative = 1;

struct CalendarItem {
    CalendarMethod method = CalendarMethod::Publish;
    std::optional<std::string> uid;
    std::optional<uint32_t> sequence;
    std::optional<int64_t> stamp; // UTC seconds since 1970
    std::optional<CalendarTime> start, end;
    bool allDay = false;
    std::optional<std::string> summary;
    std::optional<std::string> location;
    std::optional<std::string> description;
    std::optional<CalendarPerson> organizer;
    std::vector<CalendarAttendee> attendees;
    std::optional<uint32_t> busyStatus;
    bool cancelled = false;
    std::optional<uint32_t> sensitivity;
    std::optional<CalendarRecurrence> recurrence;
    // The zone of a series' local times: the stream's, or the offset its
    // start shows from the pattern's local time.
    std::optional<CalendarZone> zone;
    // What could not be carried over (a recurrence of another kind).
    std::vector<std::string> warnings;
};

// Whether a message class names an appointment or a meeting item, or a
// subclass of one.
bool IsCalendarClass(const std::string& messageClass);

// What a calendar item is read from, for a reader that holds nothing else:
// whether it reads the message-level attribute, or the message property,
// at all. Bodies (the item's description) count only when `withBody`.
bool IsCalendarAttribute(uint16_t tag, bool withBody);
bool IsCalendarProperty(const MapiPropertyHead& head, bool withBody);

// When a calendar reader holds the message's text (the item's description).
enum class CalendarBodies {
    Always,
    // Only once the class is known to be a calendar item's; and once a class
    // names another kind of message nothing more is held, so an ordinary
    // mail's bodies never stay in memory.
    OnceKnown,
};

// Reads the calendar item a stream carries from the message-level
// attributes of one reader, holding only what an item is made from.
class CalendarItemReader : public TnefMessageConsumer {
public:
    explicit CalendarItemReader(CalendarBodies bodies = CalendarBodies::Always);
    TnefAttributeUse Use(uint16_t tag, uint32_t length) override;
    void Attribute(uint16_t tag, const uint8_t* data, uint32_t length) override;
    void AttributeEnd(bool complete, bool checksumOk) override;
    MapiTake Wants(const MapiPropertyHead& head) override;
    void Piece(const MapiPropertyHead& head, const uint8_t* bytes, uint32_t count, uint32_t offset,
        uint32_t length) override;
    void Property(const MapiPropertyHead& head, const MapiValue& value) override;
    // After the stream is read: the item; false when the message is not a
    // calendar item (or the stream has no message at all).
    bool Make(CalendarItem& item) const;
    // Whether the attributes it is made from matched their checksums.
    bool ChecksumOk() const { return checksumOk; }

private:
    enum class Kind { Unknown, Calendar, Other };
    void LearnClass(const std::string& messageClass);
    bool Dropped() const { return bodies == CalendarBodies::OnceKnown && kind == Kind::Other; }
    bool WithBody() const { return bodies == CalendarBodies::Always || kind == Kind::Calendar; }

    CalendarBodies bodies;
    Kind kind = Kind::Unknown;
    TnefMessageReader message { MessageBodies { true, false, false } };
    MapiTakenList taken; // the item's own attributes and properties
    bool toMessage = false; // whether the attribute or property at hand goes to the message
    bool toItem = false; // and to the item's own
    bool anything = false; // an attribute was taken whole
    bool checksumOk = true;
};

// Reads the calendar item the stream carries; false when its message is
// not a calendar item (or the stream has no message at all).
bool ReadCalendarItem(const uint8_t* bytes, std::size_t size, CalendarItem& item);

// The most an iCalendar object made from a stream of `streamSize` bytes may
// take: 64 times the stream, and never more than 64 MiB. Each changed
// instance repeats the attendees and the UID, so a small stream could
// otherwise become an object of gigabytes.
constexpr uint64_t ICalendarGrowthLimit = 64;
constexpr uint64_t ICalendarSizeLimit = uint64_t(64) << 20;
constexpr uint64_t ICalendarNoLimit = UINT64_MAX;
uint64_t ICalendarLimit(uint64_t streamSize);

// Whether the object's text is kept or only its size counted.
enum class ICalendarKeep { Text, SizeOnly };

// An object as written: its text (unless only counted), its size, whether
// it would have gone past the limit (its text and size then stop short),
// and what was left out of it.
struct ICalendarObject {
    std::string text;
    uint64_t size = 0;
    bool overLimit = false;
    std::vector<std::string> warnings;
};

// The item as an iCalendar object: lines ending CRLF, folded at 75 octets.
// Dates outside the years 1601 to 9999 and counts outside 1 to 999,999,
// which iCalendar readers refuse, are left out with a warning.
ICalendarObject WriteICalendar(const CalendarItem& item, uint64_t limit, ICalendarKeep keep);
// The whole object's text, whatever its size.
std::string ICalendarText(const CalendarItem& item);

// The name written beside the attachments for a calendar item.
constexpr const char* CalendarFileName = "invite.ics";
