/*
 * Makes the files a message gives beside its attachments. Collect hangs consumers on the reader,
 * which gather attributes while it reads; Make then turns what they hold into the calendar file,
 * if there is one, followed by the item's file. Both are held to limits derived from the stream's
 * size.
 */
#include "app/generated_files.h"

#include "tnef/calendar.h"
#include "tnef/tnef_reader.h"

void GeneratedFiles::Collect(TnefReader& reader)
{
    // Wanting calendar files takes the pair, because a task's file counts as one and comes from
    // the item reader. A contact gathered that way but not wanted is dropped in MakeItem.
    if (wanted.calendar)
        reader.SetMessageConsumer(&both);
    else if (wanted.contact)
        reader.SetMessageConsumer(&item);
}

void GeneratedFiles::MakeItem(uint64_t streamSize, ICalendarKeep keep, std::vector<GeneratedFile>& files,
    std::vector<std::string>& warnings) const
{
    const OutlookItemKind kind = item.Kind();
    const bool task = kind == OutlookItemKind::Task;
    if (!(task ? wanted.calendar : wanted.contact))
        return;
    std::optional<ICalendarObject> object = WriteOutlookItem(item, ICalendarLimit(streamSize), keep);
    if (!object)
        return;
    const char* name = OutlookItemFileName(kind);
    warnings.insert(warnings.end(), object->warnings.begin(), object->warnings.end());
    // Tested after the object's warnings are passed on, so a file dropped for its size still
    // reports them.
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
            if (std::optional<std::string> text = calendar.Make(streamSize, warnings)) {
                // Taken before the move below, which leaves the string's length unspecified.
                const uint64_t size = text->size();
                files.push_back(
                    GeneratedFile { CalendarFileName, std::move(*text), size, calendar.ChecksumOk() });
            }
        } else if (std::optional<uint64_t> size = calendar.Size(streamSize, warnings)) {
            files.push_back(GeneratedFile { CalendarFileName, "", *size, calendar.ChecksumOk() });
        }
    }
    MakeItem(streamSize, keep, files, warnings);
    return files;
}
