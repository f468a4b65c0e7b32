/*
 * Turns an attached Outlook item into a calendar or card file by reading its embedded stream with
 * the same makers that serve a whole message. MakeItemForm returns nothing when the item has no
 * such form, which leaves the choice of a fallback to its caller. ExtractedItemForms::Make wraps
 * it and reports the warnings under the item's name.
 */
#include "app/item_forms.h"

#include "app/generated_files.h"

#include <memory>

namespace {

constexpr const char* CalendarExtension = ".ics";
constexpr const char* CardExtension = ".vcf";

} // namespace

const char* ItemFormExtension(TnefItemKind kind)
{
    switch (kind) {
    case TnefItemKind::Appointment:
    case TnefItemKind::Task:
        return CalendarExtension;
    case TnefItemKind::Contact:
    case TnefItemKind::List:
        return CardExtension;
    default:
        return nullptr;
    }
}

std::optional<ItemForm> MakeItemForm(
    const TnefAttachment& item, ICalendarKeep keep, std::vector<std::string>& warnings)
{
    const char* extension = ItemFormExtension(item.ItemKind());
    if (!item.IsItem() || !extension || !IsEmbeddedMessage(item))
        return std::nullopt;
    // The item's stream read for its message alone, by the makers of the
    // files a message gives beside its attachments.
    auto reader = std::make_unique<TnefReader>();
    GeneratedFiles generated;
    generated.Collect(*reader);
    reader->SetAttachmentChecksums(false);
    TnefAttachmentList list;
    const int result = reader->ReadEmbedded(item, list);
    // Any other result goes on, damage further into the stream included: the makers then work from
    // what was read before it.
    if (result == TnefNoSignature || result == TnefBadSignature || result == TnefNoKey)
        return std::nullopt;
    std::vector<GeneratedFile> files = generated.Make(item.Size(), warnings, keep);
    if (files.empty())
        return std::nullopt;
    // Make puts a calendar file before the item's own, so that one wins if both exist. With only
    // sizes counted, bytes is empty and size alone tells the length.
    return ItemForm { extension, std::move(files.front().bytes), files.front().size };
}

bool ExtractedItemForms::Make(const TnefAttachment& item, std::string& bytes, std::string& extension)
{
    std::vector<std::string> warnings;
    std::optional<ItemForm> form = MakeItemForm(item, ICalendarKeep::Text, warnings);
    // Reported before the form is tested, so an item that yields no file still says why.
    for (const std::string& warning : warnings)
        report.Failed(item.Name(), "warning: " + warning);
    if (!form)
        return false;
    bytes = std::move(form->bytes);
    extension = form->extension;
    return true;
}
