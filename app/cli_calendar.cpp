/*
 * Turns the appointment, meeting message or task in a stream into iCalendar text on standard
 * output. One pass over the stream feeds a calendar reader and a task reader together; whichever
 * recognises its item supplies the object, and the bytes the stream took set that object's size
 * limit. Reading, choosing and writing are separate steps, so a stream damaged after its header
 * still yields its object, but with a failing exit status. The same writer serves a single stream
 * and, through a loop, each of several parts.
 */
#include "app/cli_calendar.h"

#include "app/cli_input.h"
#include "app/cli_message.h"
#include "app/cli_text.h"
#include "tnef/calendar.h"
#include "tnef/generated_files.h"
#include "tnef/message.h"
#include "tnef/message_consumers.h"
#include "tnef/outlook_item.h"
#include "tnef/task.h"
#include "tnef/tnef_reader.h"

#include <memory>
#include <vector>

int ReadMessageItem(const CliOptions& options, TnefMessageConsumer& consumer, uint64_t& streamSize)
{
    // One pass over the stream: only the message's attributes are read.
    auto reader = std::make_unique<TnefReader>();
    reader->SetMessageConsumer(&consumer);
    reader->SetDataKept(false);
    reader->SetAttachmentChecksums(false);
    TnefAttachmentList list;
    int result = ReadStreamFile(options, *reader, list);
    if (result < 0)
        return result;
    // Damage past the header is not fatal here: the code goes back to the caller, which writes
    // what was read and reports the damage then.
    if (!TnefHeaderRead(result)) {
        Report(DisplayName(options), TnefResultText(result));
        return -1;
    }
    streamSize = reader->StreamBytes();
    return result;
}

int WriteItemObject(const CliOptions& options, const ICalendarObject& object,
    const std::vector<std::string>& warnings, const char* fileName, uint64_t streamSize, int result)
{
    const std::string shown = DisplayName(options);
    for (const std::string& warning : warnings)
        Report(shown, "warning: " + warning);
    // Nothing reaches standard output in this case, though the warnings above have already been
    // reported.
    if (object.overLimit) {
        Report(shown, OverLimitText(fileName, streamSize));
        return ExitFailure;
    }
    Output out;
    out.Write(object.text);
    if (result != TnefOk)
        Report(shown, TnefResultText(result));
    if (!out.Finish())
        return ExitFailure;
    return result == TnefOk ? ExitOk : ExitFailure;
}

namespace {

// Writes the calendar item's object; `isItem` false (nothing said) when the
// stream holds none. Answers the exit status.
int WriteCalendar(const CliOptions& options, bool& isItem)
{
    // Set before reading, so that a failed read is not also called "not a calendar item" and,
    // among several parts, counts as a failure.
    isItem = true;
    CalendarItemReader calendar;
    OutlookItemReader task;
    // The task reader first: it takes properties only of a task, which the
    // calendar reader, holding every message's, would otherwise keep from it.
    TnefConsumerPair both(task, calendar);
    uint64_t streamSize = 0;
    const int result = ReadMessageItem(options, both, streamSize);
    if (result < 0)
        return ExitFailure;
    CalendarItem item;
    if (calendar.Make(item)) {
        ICalendarObject object = WriteICalendar(item, ICalendarLimit(streamSize), ICalendarKeep::Text);
        return WriteItemObject(
            options, object, CalendarWarnings(item, object), CalendarFileName, streamSize, result);
    }
    if (task.Kind() == OutlookItemKind::Task) {
        ICalendarObject object
            = WriteTaskICalendar(task.Task(), ICalendarLimit(streamSize), ICalendarKeep::Text);
        return WriteItemObject(options, object, object.warnings, TaskFileName, streamSize, result);
    }
    isItem = false;
    return ExitFailure;
}

} // namespace

int RunCalendar(const CliOptions& options)
{
    bool isItem = false;
    const int status = WriteCalendar(options, isItem);
    if (!isItem && status != ExitOk)
        Report(DisplayName(options), "not a calendar item");
    return status;
}

int RunItemParts(const CliOptions& options, CliParts& parts, ItemWriter write, const char* notAnItem)
{
    int status = ExitOk;
    bool anyItem = false;
    CliOptions part;
    while (parts.Next(options, part)) {
        bool isItem = false;
        const int partStatus = write(part, isItem);
        anyItem = anyItem || isItem;
        // A part without an item also answers ExitFailure, but must not fail the run: an
        // appointment written with ExitOk beside a plain message gives ExitOk overall.
        if (isItem && partStatus != ExitOk)
            status = ExitFailure;
    }
    // Also reached when there were no parts at all.
    if (!anyItem) {
        Report(DisplayName(options), notAnItem);
        return ExitFailure;
    }
    return parts.Failed() ? ExitFailure : status;
}

int RunCalendarParts(const CliOptions& options, CliParts& parts)
{
    return RunItemParts(options, parts, WriteCalendar, "not a calendar item");
}
