/*
 * Gathers the properties of a task as they are read and writes the finished task as an iCalendar
 * VTODO. One table decides both which properties the collector asks for and which field each value
 * goes to, so the two answers agree. Values arrive in whatever order the stream has them; Item
 * then settles what depends on more than one of them. The writer works from the TaskItem alone,
 * leaves out what is absent or cannot be expressed, and warns about some of these omissions.
 */
#include "tnef/task.h"

#include "tnef/calendar_time.h"
#include "tnef/icalendar.h"
#include "tnef/item_properties.h"

#include <cmath>
#include <cstdio>

namespace {

enum class TaskField {
    Subject,
    Body,
    Importance,
    Sensitivity,
    Modified,
    Created,
    Status,
    PercentComplete,
    Start,
    Due,
    DateCompleted,
    Complete,
    GlobalId,
};

struct TaskProperty {
    ItemPropertyKey key;
    TaskField field;
};

// A new property needs a row here and a case in PropertyRead. The row alone makes KeepsProperty
// accept it, but its value would then be ignored.
constexpr TaskProperty TaskProperties[] = {
    { { nullptr, 0x0037 }, TaskField::Subject },
    { { nullptr, 0x1000 }, TaskField::Body },
    { { nullptr, 0x0017 }, TaskField::Importance },
    { { nullptr, 0x0036 }, TaskField::Sensitivity },
    { { nullptr, 0x3008 }, TaskField::Modified },
    { { nullptr, 0x3007 }, TaskField::Created },
    { { TaskPropertySet, 0x8101 }, TaskField::Status },
    { { TaskPropertySet, 0x8102 }, TaskField::PercentComplete },
    { { TaskPropertySet, 0x8104 }, TaskField::Start },
    { { TaskPropertySet, 0x8105 }, TaskField::Due },
    { { TaskPropertySet, 0x810F }, TaskField::DateCompleted },
    { { TaskPropertySet, 0x811C }, TaskField::Complete },
    { { CommonPropertySet, 0x8519 }, TaskField::GlobalId },
};

const TaskProperty* FindTaskProperty(const MapiPropertyHead& head)
{
    for (const TaskProperty& property : TaskProperties) {
        if (IsItemProperty(head, property.key))
            return &property;
    }
    return nullptr;
}

// Start and due dates are the user's local midnight, stored as they stand:
// their day is the date.
std::optional<CalendarTime> DateOf(const std::optional<int64_t>& seconds)
{
    if (!seconds)
        return std::nullopt;
    // Cuts the time of day off, rounding down: 1000000 seconds fall in day 11 and become 950400.
    // Marking the result as a date makes TimeLine write VALUE=DATE.
    return CalendarTime { FloorDiv(*seconds, SecondsPerDay) * SecondsPerDay, true, false };
}

// A task must have a UID. Without a global id one is made from what names
// the task (its summary, description and dates), so the same task always
// gets the same one.
std::string UidFromContents(const TaskItem& task)
{
    // A missing date counts as empty text. The choice and order of the fields make up the UID, so
    // changing either gives tasks already exported a new one.
    auto date = [](const std::optional<CalendarTime>& t) { return t ? std::to_string(t->seconds) : ""; };
    return UidFromFields("tobrin-task-",
        { task.summary.value_or(""), task.description.value_or(""), date(task.start), date(task.due) });
}

const char* StatusName(const TaskItem& task)
{
    // The complete flag outranks the stored status. Without the flag, a missing or unknown status
    // gives no STATUS line.
    if (task.complete)
        return "COMPLETED";
    if (!task.status)
        return nullptr;
    switch (TaskStatus(*task.status)) {
    case TaskStatus::NotStarted:
        return "NEEDS-ACTION";
    case TaskStatus::InProgress:
    case TaskStatus::Waiting: // begun, and waiting on somebody else
        return "IN-PROCESS";
    case TaskStatus::Complete:
        return "COMPLETED";
    case TaskStatus::Deferred: // put aside: iCalendar has no nearer state
        return "CANCELLED";
    }
    return nullptr;
}

// iCalendar's priorities run from 1 (highest) to 9; 5 is the middle.
std::optional<int> PriorityOf(const std::optional<uint32_t>& importance)
{
    if (!importance)
        return std::nullopt;
    switch (*importance) {
    case ImportanceHigh:
        return 1;
    case ImportanceNormal:
        return 5;
    case ImportanceLow:
        return 9;
    default:
        // An unknown importance is left out rather than taken as normal.
        return std::nullopt;
    }
}

std::optional<int> PercentOf(const TaskItem& task)
{
    constexpr double Whole = 100.0;
    // The stored value is a fraction: 0.333 gives 33, and 1.7 is clamped to 100. NaN and infinity
    // are turned away first, since they have no usable whole percentage. A usable fraction wins
    // over the complete flag, which only fills in for a missing one.
    if (task.percentComplete && std::isfinite(*task.percentComplete))
        return int(std::lround(std::fmin(std::fmax(*task.percentComplete, 0.0), 1.0) * Whole));
    if (task.complete)
        return int(Whole);
    return std::nullopt;
}

void TimeLine(ICalendarLines& out, const char* name, const CalendarTime& time)
{
    if (!IsICalendarWritable(time)) {
        out.Warn(std::string(name) + " outside the years 1601 to 9999 is left out");
        return;
    }
    out.Line(std::string(name) + (time.date ? ";VALUE=DATE" : ""), ICalendarTimeText(time));
}

void TextLine(ICalendarLines& out, const char* name, const std::optional<std::string>& text)
{
    // Tests for presence, not content: text that was read but is empty still gets its line.
    if (text)
        out.Line(name, ICalendarLines::EscapeText(*text));
}

void Dates(ICalendarLines& out, const TaskItem& task)
{
    if (task.start)
        TimeLine(out, "DTSTART", *task.start);
    // Equal dates pass, so a task that starts and ends on one day keeps both lines. Only DUE is
    // dropped on a conflict; DTSTART has been written by then.
    if (task.due && task.start && task.due->seconds < task.start->seconds)
        out.Warn("DUE before DTSTART is left out");
    else if (task.due)
        TimeLine(out, "DUE", *task.due);
    // Completion is a moment, so it keeps its time of day, unlike the start and due dates.
    if (task.completed)
        TimeLine(out, "COMPLETED", { *task.completed, false, false });
}

void Progress(ICalendarLines& out, const TaskItem& task)
{
    if (const char* status = StatusName(task))
        out.Line("STATUS", status);
    if (std::optional<int> percent = PercentOf(task))
        out.Line("PERCENT-COMPLETE", std::to_string(*percent));
    if (std::optional<int> priority = PriorityOf(task.importance))
        out.Line("PRIORITY", std::to_string(*priority));
    if (task.sensitivity)
        out.Line("CLASS", ICalendarClassName(*task.sensitivity));
}

} // namespace

TaskCollector::TaskCollector(uint32_t streamCodePage)
    : codePage(streamCodePage)
{
}

bool TaskCollector::KeepsProperty(const MapiPropertyHead& head) const { return FindTaskProperty(head); }

// Expects the same heads that KeepsProperty accepts, but ignores others, so an unfiltered caller
// does no harm.
void TaskCollector::PropertyRead(const MapiPropertyHead& head, const uint8_t* value, uint32_t length)
{
    const TaskProperty* property = FindTaskProperty(head);
    if (!property)
        return;
    switch (property->field) {
    case TaskField::Subject:
        KeepRead(task.summary, ItemText(head, value, length, codePage));
        break;
    case TaskField::Body:
        KeepRead(task.description, ItemText(head, value, length, codePage));
        break;
    case TaskField::Importance:
        KeepRead(task.importance, ItemLong(head, value, length));
        break;
    case TaskField::Sensitivity:
        KeepRead(task.sensitivity, ItemLong(head, value, length));
        break;
    case TaskField::Modified:
        // Both times are held apart from the task because either may arrive first; Item chooses
        // between them.
        KeepRead(modified, ItemTime(head, value, length));
        break;
    case TaskField::Created:
        KeepRead(created, ItemTime(head, value, length));
        break;
    case TaskField::Status:
        KeepRead(task.status, ItemLong(head, value, length));
        break;
    case TaskField::PercentComplete:
        KeepRead(task.percentComplete, ItemDouble(head, value, length));
        break;
    case TaskField::Start:
        KeepRead(task.start, DateOf(ItemTime(head, value, length)));
        break;
    case TaskField::Due:
        KeepRead(task.due, DateOf(ItemTime(head, value, length)));
        break;
    case TaskField::DateCompleted:
        KeepRead(task.completed, ItemTime(head, value, length));
        break;
    case TaskField::Complete:
        // A value that cannot be read as a boolean leaves the flag as it was.
        task.complete = ItemBoolean(head, value, length).value_or(task.complete);
        break;
    case TaskField::GlobalId: {
        std::optional<std::string> id = ItemBinary(head, value, length);
        // An empty or multi-valued id is passed over, so the task keeps no uid from it and the
        // writer makes one from the contents.
        if (id && !id->empty() && !head.multiValued)
            task.uid = UpperHexText(*id);
        break;
    }
    }
}

// Works on a copy, so the collector is unchanged and can go on reading or be asked again. The
// stamp is the time of change, else of creation, else absent.
TaskItem TaskCollector::Item() const
{
    TaskItem item = task;
    item.stamp = modified ? modified : created;
    return item;
}

// Lines are written in the order they are to appear, with each BEGIN closed by its END in reverse
// order. The object is taken only after the last line.
ICalendarObject WriteTaskICalendar(const TaskItem& task, uint64_t limit, ICalendarKeep keep)
{
    ICalendarLines out(limit, keep);
    out.Line("BEGIN", "VCALENDAR");
    out.Line("PRODID", "-//Tobrin//Tobrin " TOBRIN_VERSION "//EN");
    out.Line("VERSION", "2.0");
    out.Line("BEGIN", "VTODO");
    // A made-up UID stands in for a missing one here, without being stored in the task.
    out.Line("UID", ICalendarLines::EscapeText(task.uid ? *task.uid : UidFromContents(task)));
    // The current time is not used in its place, so the same task gives the same output each time.
    if (task.stamp)
        TimeLine(out, "DTSTAMP", { *task.stamp, false, false });
    else
        out.Warn("DTSTAMP is left out: the task has no time of change");
    Dates(out, task);
    TextLine(out, "SUMMARY", task.summary);
    TextLine(out, "DESCRIPTION", task.description);
    Progress(out, task);
    out.Line("END", "VTODO");
    out.Line("END", "VCALENDAR");
    return out.TakeObject();
}
