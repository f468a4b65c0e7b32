#pragma once

#include "tnef/calendar.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_reader.h"

#include <cstdint>
#include <optional>
#include <string>

// An Outlook task (IPM.Task) read from its properties and written as one
// VTODO of an iCalendar object.

// PidLidTaskStatus as stored.
enum class TaskStatus : uint32_t {
    NotStarted = 0,
    InProgress = 1,
    Complete = 2,
    Waiting = 3, // on somebody else
    Deferred = 4,
};

// MAPI importance as stored.
constexpr uint32_t ImportanceLow = 0;
constexpr uint32_t ImportanceNormal = 1;
constexpr uint32_t ImportanceHigh = 2;

struct TaskItem {
    std::optional<std::string> uid; // from the task's global id, when it has one
    std::optional<std::string> summary;
    std::optional<std::string> description;
    std::optional<CalendarTime> start, due; // dates
    std::optional<int64_t> completed; // UTC seconds since 1970
    std::optional<double> percentComplete; // 0 to 1, as stored
    std::optional<uint32_t> status; // a TaskStatus, or whatever was stored
    bool complete = false;
    std::optional<uint32_t> importance;
    std::optional<uint32_t> sensitivity;
    // The last change, UTC seconds since 1970: from the message's times of
    // change or creation among the properties; a reader that has the
    // stream's attDateModified instead sets it from that.
    std::optional<int64_t> stamp;
};

// Fills a task from its message's properties, given one value at a time
// (see item_properties.h); 8-bit texts are in `codePage`.
class TaskCollector {
public:
    explicit TaskCollector(uint32_t codePage = DefaultCodePage);

    // Whether the property is one a task is made from.
    bool KeepsProperty(const MapiPropertyHead& head) const;
    void PropertyRead(const MapiPropertyHead& head, const uint8_t* value, uint32_t length);

    TaskItem Item() const;

private:
    uint32_t codePage;
    TaskItem task;
    std::optional<int64_t> modified, created;
};

// The task as an iCalendar object holding one VTODO: lines ending CRLF,
// folded at 75 octets, never more than `limit` octets (see ICalendarLimit).
// A task without a UID gets one made from its contents, the same each time.
ICalendarObject WriteTaskICalendar(const TaskItem& task, uint64_t limit, ICalendarKeep keep);

// The name written beside the attachments for a task.
constexpr const char* TaskFileName = "task.ics";
