#pragma once

#include "app/cli_calendar.h"
#include "tnef/attachment_files.h"
#include "tnef/message_consumers.h"
#include "tnef/outlook_item.h"

#include <cstdint>
#include <string>
#include <vector>

class TnefReader;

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
