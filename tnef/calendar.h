#pragma once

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
// date (its midnight counted the same way).
struct CalendarTime {
    int64_t seconds = 0;
    bool date = false;
};

struct CalendarPerson {
    std::optional<std::string> name; // UTF-8
    std::optional<std::string> address; // an SMTP address
};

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
    std::optional<CalendarTime> until;
    // The pattern's days shifted by the difference between the local day
    // of the first instance and its UTC day (-1, 0 or 1).
    int dayShift = 0;
    unsigned month = 0; // yearly: the month of the first instance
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
bool IsCalendarProperty(const TnefPropertyHead& head, bool withBody);

// Reads the calendar item the stream carries; false when its message is
// not a calendar item (or the stream has no message at all).
bool ReadCalendarItem(const uint8_t* bytes, std::size_t size, CalendarItem& item);

// The item as an iCalendar object: lines ending CRLF, folded at 75 octets.
std::string ICalendarText(const CalendarItem& item);

// The name written beside the attachments for a calendar item.
constexpr const char* CalendarFileName = "invite.ics";
