#pragma once

#include "tnef/attachment_files.h"
#include "tnef/calendar.h"
#include "tnef/message_consumers.h"
#include "tnef/outlook_item.h"

#include <cstdint>
#include <string>
#include <vector>

class TnefReader;

// Says that the file `fileName` made from a stream of `streamSize` bytes
// would pass the limit such a stream gives (see ICalendarLimit).
std::string OverLimitText(const char* fileName, uint64_t streamSize);

// What reading a calendar item and writing its object left out.
std::vector<std::string> CalendarWarnings(const CalendarItem& item, const ICalendarObject& object);

// The calendar file "list" and "extract" add beside the attachments: made
// from the message-level attributes the reader hands over as it streams.
// Of them it holds only what a calendar item is read from, only while the
// message may be one, and a body only once it is known to be one.
class GeneratedCalendar : public CalendarItemReader {
public:
    GeneratedCalendar()
        : CalendarItemReader(CalendarBodies::OnceKnown)
    {
    }
    // After a stream of `streamSize` bytes is read: the iCalendar object when
    // the message is a calendar item and the object stays within the size
    // such a stream may give; `warnings` says what it had to leave out, and
    // `method` is set to the item's.
    std::optional<std::string> Make(
        uint64_t streamSize, std::vector<std::string>& warnings, CalendarMethod* method = nullptr) const;
    // The same object's size, counted as it is written and never held.
    std::optional<uint64_t> Size(uint64_t streamSize, std::vector<std::string>& warnings) const;
};

// A file made from the message itself rather than carried in the stream,
// shown and saved beside the attachments (the calendar file of a meeting
// request or appointment, the task file of a task, the card of a contact
// or distribution list).
struct GeneratedFile {
    std::string name;
    std::string bytes; // empty when only the size was counted
    uint64_t size = 0;
    // Whether the attributes it was made from matched their checksums.
    bool checksumOk = true;
    // What a calendar file asks of its recipients; a task's or card's is
    // Publish.
    CalendarMethod method = CalendarMethod::Publish;
};

// The file's bytes, for the writers of attachment files.
inline FileBytes GeneratedBytes(const GeneratedFile& file)
{
    return HeldBytes(reinterpret_cast<const uint8_t*>(file.bytes.data()), uint32_t(file.bytes.size()));
}

// Which generated files are made: the calendar and task files, the cards.
struct GeneratedKinds {
    bool calendar = true;
    bool contact = true;
};

// Every file the message gives beside its attachments, made from the
// message-level attributes of one reader. A new kind of file is one more
// maker here; whoever lists or saves the generated files gets it.
class GeneratedFiles {
public:
    explicit GeneratedFiles(GeneratedKinds kinds = {})
        : wanted(kinds)
    {
    }
    // Hands the reader's message-level attributes to every maker; call
    // before the reader reads.
    void Collect(TnefReader& reader);
    // The consumer Collect hands the reader, for a reader that feeds others
    // too; null when no file is wanted.
    TnefMessageConsumer* Consumer();
    // After a stream of `streamSize` bytes is read: the files the message
    // gives, in the order they follow the attachments (none larger than such
    // a stream may give); `warnings` says what they left out. With SizeOnly
    // the files' bytes are counted, never held.
    std::vector<GeneratedFile> Make(uint64_t streamSize, std::vector<std::string>& warnings,
        ICalendarKeep keep = ICalendarKeep::Text) const;

private:
    void MakeItem(uint64_t streamSize, ICalendarKeep keep, std::vector<GeneratedFile>& files,
        std::vector<std::string>& warnings) const;

    GeneratedKinds wanted;
    GeneratedCalendar calendar;
    OutlookItemReader item;
    // The item reader first: it takes properties only of its own classes.
    TnefConsumerPair both { item, calendar };
};
