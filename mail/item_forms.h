#pragma once

#include "tnef/calendar.h"
#include "tnef/extraction.h"
#include "tnef/item_kind.h"
#include "tnef/tnef_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An attached Outlook item in the form its users open it in: an
// appointment or meeting item as the iCalendar object "calendar" writes for
// it, a task as its VTODO, a contact or a distribution list as its vCard,
// any other message as an Internet message (see ItemMail).
// Made from the item's own stream while its bytes are held.

constexpr const char* CalendarExtension = ".ics";
constexpr const char* CardExtension = ".vcf";
constexpr const char* MessageExtension = ".eml";

struct ItemForm {
    std::string extension; // ".ics", ".vcf", ".eml"
    std::string bytes; // empty when only the size was counted
    uint64_t size = 0;
};

// The extension an item of `kind` is saved with.
const char* ItemFormExtension(TnefItemKind kind);

// The item's form, or nothing when its bytes are not held, its stream is
// damaged or gives none (the item is then saved as its stream, whose bytes
// are kept whole that way);
// `warnings` says what the form had to leave out.
std::optional<ItemForm> MakeItemForm(
    const TnefAttachment& item, ICalendarKeep keep, std::vector<std::string>& warnings);

// The forms an extraction saves items in, warnings reported as `report` says.
class ExtractedItemForms : public ItemForms {
public:
    explicit ExtractedItemForms(ExtractionReport& runReport)
        : report(runReport)
    {
    }
    bool Make(const TnefAttachment& item, std::string& bytes, std::string& extension) override;

private:
    ExtractionReport& report;
};
