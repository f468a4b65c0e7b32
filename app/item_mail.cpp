/*
 * Reads an attached Outlook message into a MailItem, the shape Internet mail is written from. The
 * constructor runs the embedded stream through a reader, fills in sender, date, subject and
 * bodies, then sorts the attachments into plain parts, calendars and nested messages. Each nested
 * message is another ItemMail one level deeper, held by this one together with the texts made
 * along the way.
 */
#include "app/item_mail.h"

#include "app/item_forms.h"
#include "tnef/message.h"

#include <ctime>

namespace {

// Seconds since 1970 of a UTC time written as 2026-12-22T10:22:05Z.
std::optional<int64_t> SecondsOf(const std::optional<std::string>& iso)
{
    if (!iso)
        return std::nullopt;
    std::tm parts {};
    char zone = 0;
    // All seven conversions must succeed and the last must be Z, so a time with an offset or no
    // zone gives no date instead of a wrong one.
    if (std::sscanf(iso->c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
            &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone)
            != 7
        || zone != 'Z')
        return std::nullopt;
    // A tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11. timegm then
    // takes the fields as UTC, where mktime would apply the local zone.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return int64_t(timegm(&parts));
}

bool IsHeaderUnreadable(int result)
{
    return result == TnefNoSignature || result == TnefBadSignature || result == TnefNoKey;
}

// The bodies: text and HTML as stored or recovered from the RTF, and a
// native RTF body (one wrapping neither) as its own part.
void TakeBodies(const TnefMessage& message, MailItem& mail)
{
    std::string body;
    if (GetMessageBody(message, MessageBody::Text, body))
        mail.textBody = body;
    if (GetMessageBody(message, MessageBody::Html, body))
        mail.htmlBody = body;
    if (message.rtfBody && message.rtfWraps == RtfWrapped::Nothing)
        mail.rtfBody = message.rtfBody;
}

} // namespace

ItemMail::ItemMail(const TnefAttachment& item, unsigned depth)
    : reader(std::make_unique<TnefReader>())
{
    TnefMessageReader message;
    reader->SetMessageConsumer(&message);
    reader->SetAttachmentChecksums(false);
    TnefMessage summary;
    summary.result = reader->ReadEmbedded(item, list);
    // The consumer is a local while the reader is a member that outlives it, so the reader must
    // let go of it before the constructor returns.
    reader->SetMessageConsumer(nullptr);
    if (IsHeaderUnreadable(summary.result))
        return;
    read = true;
    message.Finish(summary);
    mail.from = MailAddress { summary.senderName.value_or(""), summary.senderAddress.value_or("") };
    mail.date = SecondsOf(summary.sent);
    mail.subject = summary.subject.value_or("");
    TakeBodies(summary, mail);
    TakeAttachments(depth);
}

void ItemMail::TakeAttachments(unsigned depth)
{
    for (const TnefAttachment* a = list.First(); a; a = list.Next(a)) {
        if (!a->IsComplete())
            continue;
        // From MaxMailDepth on, an item is attached as its bytes and not opened, which bounds the
        // recursion through TakeItem and the constructor.
        if (a->IsItem() && depth < MaxMailDepth) {
            TakeItem(*a, depth);
            continue;
        }
        MailAttachment part;
        part.name = a->Name();
        part.bytes = a->Bytes();
        mail.attachments.push_back(part);
    }
}

// An item among the attachments: a message as a message/rfc822 part, an
// appointment or task as a text/calendar part, a card as an attachment.
void ItemMail::TakeItem(const TnefAttachment& attachment, unsigned depth)
{
    if (attachment.ItemKind() == TnefItemKind::Message) {
        auto inner = std::make_unique<ItemMail>(attachment, depth + 1);
        if (inner->IsRead()) {
            MailItem part = inner->Mail();
            part.name = NameWithExtension(attachment.Name(), MessageExtension);
            mail.items.push_back(std::move(part));
            // The inner mail's parts were taken from the reader, list and made texts that inner
            // owns, so it is kept and not destroyed with this block.
            nested.push_back(std::move(inner));
            return;
        }
    }
    std::vector<std::string> warnings;
    // A message that could not be read also arrives here. Its kind has no extension, so
    // MakeItemForm returns nothing and it is attached as its stored bytes.
    std::optional<ItemForm> form = MakeItemForm(attachment, ICalendarKeep::Text, warnings);
    if (!form) {
        mail.attachments.push_back(MailAttachment { attachment.Name(), attachment.Bytes(), "", "", false });
        return;
    }
    const std::string name = NameWithExtension(attachment.Name(), form->extension);
    // Moved into a member so the text outlives this call: the attachment part below is built from
    // a pointer into it.
    const std::string& bytes = made.emplace_back(std::move(form->bytes));
    if (form->extension == CalendarExtension) {
        mail.calendars.push_back(MailCalendar { "", bytes, name });
        return;
    }
    mail.attachments.push_back(MailAttachment { name,
        HeldBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())), "", "", false });
}
