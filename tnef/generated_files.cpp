/*
 * Turns what the readers gathered from one message into files beside its attachments, the calendar
 * file first, then the task file or card. Consumer or Collect has to be used before the stream is
 * read, because the readers fill up as it passes; Make comes afterwards, since each file's limit
 * is worked out from the stream's size. The Text and SizeOnly runs share that limit and the same
 * steps, and differ in whether bytes are held. A file over its limit is dropped and leaves a
 * warning in its place.
 */
#include "tnef/generated_files.h"

#include "tnef/calendar.h"
#include "tnef/tnef_reader.h"

std::string OverLimitText(const char* fileName, uint64_t streamSize)
{
    return std::string(fileName) + " would be larger than " + std::to_string(ICalendarLimit(streamSize))
        + " bytes (" + std::to_string(ICalendarGrowthLimit) + " times the stream, at most "
        + std::to_string(ICalendarSizeLimit >> 20) + " MiB): not written";
}

std::vector<std::string> CalendarWarnings(const CalendarItem& item, const ICalendarObject& object)
{
    std::vector<std::string> warnings = item.warnings;
    warnings.insert(warnings.end(), object.warnings.begin(), object.warnings.end());
    return warnings;
}

namespace {

// The object of the calendar item, with what was left out of it; nothing
// for another message, or an object too large to be written (which a
// warning then says).
std::optional<ICalendarObject> Generate(const CalendarItemReader& calendar, uint64_t streamSize,
    ICalendarKeep keep, std::vector<std::string>& warnings, CalendarMethod* method)
{
    CalendarItem item;
    if (!calendar.Make(item))
        return std::nullopt;
    // Set before the limit is checked, so a caller learns the method even when the object turns
    // out too large; for a message that is no calendar item it stays untouched.
    if (method)
        *method = item.method;
    ICalendarObject object = WriteICalendar(item, ICalendarLimit(streamSize), keep);
    // This replaces the list instead of adding to it, so the calendar has to be made before
    // MakeItem, which appends.
    warnings = CalendarWarnings(item, object);
    if (object.overLimit) {
        warnings.push_back(OverLimitText(CalendarFileName, streamSize));
        return std::nullopt;
    }
    return object;
}

} // namespace

std::optional<std::string> GeneratedCalendar::Make(
    uint64_t streamSize, std::vector<std::string>& warnings, CalendarMethod* method) const
{
    std::optional<ICalendarObject> object
        = Generate(*this, streamSize, ICalendarKeep::Text, warnings, method);
    return object ? std::optional<std::string>(std::move(object->text)) : std::nullopt;
}

std::optional<uint64_t> GeneratedCalendar::Size(uint64_t streamSize, std::vector<std::string>& warnings) const
{
    std::optional<ICalendarObject> object
        = Generate(*this, streamSize, ICalendarKeep::SizeOnly, warnings, nullptr);
    return object ? std::optional<uint64_t>(object->size) : std::nullopt;
}

TnefMessageConsumer* GeneratedFiles::Consumer()
{
    // The pair is needed even when cards are not wanted, because tasks come from the item reader;
    // MakeItem then drops a card nobody asked for.
    if (wanted.calendar)
        return &both;
    return wanted.contact ? &item : nullptr;
}

void GeneratedFiles::Collect(TnefReader& reader)
{
    if (TnefMessageConsumer* consumer = Consumer())
        reader.SetMessageConsumer(consumer);
}

void GeneratedFiles::MakeItem(uint64_t streamSize, ICalendarKeep keep, std::vector<GeneratedFile>& files,
    std::vector<std::string>& warnings) const
{
    const OutlookItemKind kind = item.Kind();
    // A task file counts as a calendar file here; every other kind follows the wish for cards.
    const bool task = kind == OutlookItemKind::Task;
    if (!(task ? wanted.calendar : wanted.contact))
        return;
    std::optional<ICalendarObject> object = WriteOutlookItem(item, ICalendarLimit(streamSize), keep);
    if (!object)
        return;
    const char* name = OutlookItemFileName(kind);
    // Added before the limit is checked, so what the writer left out is told even when the file is
    // dropped.
    warnings.insert(warnings.end(), object->warnings.begin(), object->warnings.end());
    if (object->overLimit) {
        warnings.push_back(OverLimitText(name, streamSize));
        return;
    }
    files.push_back(GeneratedFile { name, std::move(object->text), object->size, item.ChecksumOk() });
}

std::vector<GeneratedFile> GeneratedFiles::Make(
    uint64_t streamSize, std::vector<std::string>& warnings, ICalendarKeep keep) const
{
    std::vector<GeneratedFile> files;
    if (wanted.calendar) {
        if (keep == ICalendarKeep::Text) {
            CalendarMethod method = CalendarMethod::Publish;
            if (std::optional<std::string> text = calendar.Make(streamSize, warnings, &method)) {
                // Taken before the move: the braces below are evaluated left to right, so a size
                // read there would be that of a string already moved from.
                const uint64_t size = text->size();
                files.push_back(GeneratedFile {
                    CalendarFileName, std::move(*text), size, calendar.ChecksumOk(), method });
            }
        } else if (std::optional<uint64_t> size = calendar.Size(streamSize, warnings)) {
            files.push_back(GeneratedFile { CalendarFileName, "", *size, calendar.ChecksumOk() });
        }
    }
    MakeItem(streamSize, keep, files, warnings);
    return files;
}
