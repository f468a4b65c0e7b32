/*
 * Turns an attached item into the file its kind is saved as. A message is read into a MailItem and
 * written through a sink; any other kind has its stream read with GeneratedFiles listening, and
 * the first file made from it becomes the form. When no form can be made the caller is told so,
 * and can keep the item's own stream instead.
 */
#include "mail/item_forms.h"

#include "mail/item_mail.h"
#include "mail/mail_sink.h"
#include "tnef/generated_files.h"

#include <memory>

namespace {

// A message item written as an Internet message, or only counted.
std::optional<ItemForm> MakeMailForm(const TnefAttachment& item, ICalendarKeep keep)
{
    ItemMail mail(item, 1);
    if (!mail.IsRead())
        return std::nullopt;
    ItemForm form { MessageExtension, "", 0 };
    // The sink fills form.bytes or only counts. The size is taken from the writer's result either
    // way, so a counted form has a size but empty bytes.
    const MailSink sink = keep == ICalendarKeep::Text ? StringSink(form.bytes) : CountingSink();
    const EmlResult written = WriteEml(mail.Mail(), sink);
    if (!written.written)
        return std::nullopt;
    form.size = written.size;
    return form;
}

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
        return MessageExtension;
    }
}

std::optional<ItemForm> MakeItemForm(
    const TnefAttachment& item, ICalendarKeep keep, std::vector<std::string>& warnings)
{
    const char* extension = ItemFormExtension(item.ItemKind());
    if (!item.IsItem() || !IsEmbeddedMessage(item))
        return std::nullopt;
    if (item.ItemKind() == TnefItemKind::Message)
        return MakeMailForm(item, keep);
    // The item's stream read for its message alone, by the makers of the
    // files a message gives beside its attachments.
    auto reader = std::make_unique<TnefReader>();
    GeneratedFiles generated;
    // Hooked up before ReadEmbedded, since the files are made from what passes by during the read.
    generated.Collect(*reader);
    reader->SetAttachmentChecksums(false);
    TnefAttachmentList list;
    const int result = reader->ReadEmbedded(item, list);
    if (result != TnefOk)
        return std::nullopt;
    std::vector<GeneratedFile> files = generated.Make(item.Size(), warnings, keep);
    if (files.empty())
        return std::nullopt;
    return ItemForm { extension, std::move(files.front().bytes), files.front().size };
}

bool ExtractedItemForms::Make(const TnefAttachment& item, std::string& bytes, std::string& extension)
{
    std::vector<std::string> warnings;
    std::optional<ItemForm> form = MakeItemForm(item, ICalendarKeep::Text, warnings);
    // Reported before the form is checked, so warnings are not lost when the item gives no form.
    for (const std::string& warning : warnings)
        report.Failed(item.Name(), "warning: " + warning);
    // The caller's bytes and extension are left as they were.
    if (!form)
        return false;
    bytes = std::move(form->bytes);
    extension = form->extension;
    return true;
}
