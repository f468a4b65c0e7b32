/*
 * Builds the MailItem that the mail writer takes from a TNEF stream. Consumers hooked to the
 * reader gather summary, bodies, recipients and message id during one pass; Finish then turns them
 * into headers and bodies, and the attachment list is walked for the other parts. Attached
 * messages are read the same way, one level deeper, while other items become calendar or card
 * files. The MailItem's attachments point at bytes owned elsewhere, by an attachment list, by made
 * or by the ItemMail objects in nested, so those must outlive its use.
 */
#include "mail/item_mail.h"

#include "mail/item_forms.h"
#include "tnef/calendar.h"
#include "tnef/icalendar.h"
#include "tnef/item_properties.h"
#include "tnef/mapi_properties.h"
#include "tnef/message.h"
#include "tnef/message_consumers.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"

#include <ctime>

std::optional<int64_t> SecondsOfUtcText(const std::optional<std::string>& iso)
{
    if (!iso)
        return std::nullopt;
    std::tm parts {};
    char zone = 0;
    // All seven fields must convert, and the character after the seconds must be Z, so a time with
    // a fraction or a numeric offset gives nothing.
    if (std::sscanf(iso->c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
            &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone)
            != 7
        || zone != 'Z')
        return std::nullopt;
    // A tm counts years from 1900 and months from 0: 2026-12-22T10:22:05Z becomes year 126 and
    // month 11, and in the end 1797934925 seconds.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // timegm takes the fields as UTC; mktime would shift them by the local time zone.
    return int64_t(timegm(&parts));
}

namespace {

struct CodePageCharset {
    uint32_t codePage;
    const char* charset;
};

// The charsets of the Windows code pages HTML bodies are stored in.
constexpr CodePageCharset HtmlCharsets[] = {
    { 65001, "utf-8" },
    { 20127, "us-ascii" },
    { 1250, "windows-1250" },
    { 1251, "windows-1251" },
    { 1252, "windows-1252" },
    { 1253, "windows-1253" },
    { 1254, "windows-1254" },
    { 1255, "windows-1255" },
    { 1256, "windows-1256" },
    { 1257, "windows-1257" },
    { 1258, "windows-1258" },
    { 28591, "iso-8859-1" },
    { 28592, "iso-8859-2" },
    { 28595, "iso-8859-5" },
    { 28605, "iso-8859-15" },
    { 20866, "koi8-r" },
    { 932, "shift_jis" },
    { 936, "gb2312" },
    { 949, "ks_c_5601-1987" },
    { 950, "big5" },
    { 50220, "iso-2022-jp" },
    { 51932, "euc-jp" },
};

// The charset named for the HTML body's code page; empty (none written)
// for a code page not known here, where the HTML's own meta tag speaks.
std::string HtmlCharset(const std::optional<uint32_t>& codePage)
{
    // Without a code page nothing matches and the name stays empty; 1252 gives windows-1252.
    for (const CodePageCharset& each : HtmlCharsets) {
        if (codePage && each.codePage == *codePage)
            return each.charset;
    }
    return std::string();
}

// The bodies: text and HTML as stored or recovered from the RTF, and a
// native RTF body (one wrapping neither) as its own part.
void TakeBodies(const TnefMessage& message, MailItem& mail)
{
    std::string body;
    if (GetMessageBody(message, MessageBody::Text, body))
        mail.textBody = body;
    if (GetMessageBody(message, MessageBody::Html, body)) {
        mail.htmlBody = body;
        mail.htmlCharset = HtmlCharset(message.internetCodePage);
    }
    // RTF that wraps text or HTML is skipped, so the same body is not sent twice.
    if (message.rtfBody && message.rtfWraps == RtfWrapped::Nothing)
        mail.rtfBody = message.rtfBody;
}

constexpr uint16_t TagMessageProperties = 0x9003;
constexpr uint16_t TagRecipientTable = 0x9004;
constexpr uint16_t TagOemCodepage = 0x9007;
constexpr uint16_t PropInternetMessageId = 0x1035;

bool IsText(const MapiPropertyHead& head)
{
    // A named property is identified by its name, so comparing its id would mean nothing; a
    // multi-valued one has no single text to take.
    return !head.named && !head.multiValued && (head.type == MapiTypeString8 || head.type == MapiTypeUnicode);
}

// The headers a mail program shows that the message reader does not take:
// the To and Cc recipients and the Internet message id.
class MailHeadersReader : public TnefMessageConsumer {
public:
    TnefAttributeUse Use(uint16_t tag, uint32_t) override
    {
        // Attribute, Wants and AttributeEnd all go by this tag, so it must be set before they are
        // called for the attribute.
        heldTag = tag;
        if (tag == TagRecipientTable || tag == TagOemCodepage)
            return TnefAttributeUse::Whole;
        return tag == TagMessageProperties ? TnefAttributeUse::Properties : TnefAttributeUse::Skip;
    }
    void Attribute(uint16_t tag, const uint8_t* data, uint32_t length) override
    {
        // Copied, since the bytes are used only in AttributeEnd, once the attribute is known to be
        // complete.
        if (tag == heldTag && data)
            held.assign(reinterpret_cast<const char*>(data), length);
    }
    void AttributeEnd(bool complete, bool) override
    {
        // Four little-endian bytes: E4 04 00 00 is 0x04E4, code page 1252. It applies to the texts
        // decoded after it; until then DefaultCodePage is used.
        if (complete && heldTag == TagOemCodepage && held.size() >= 4)
            codePage = ReadLe32(reinterpret_cast<const uint8_t*>(held.data()));
        if (complete && heldTag == TagRecipientTable)
            ReadRecipients();
        // Done for incomplete attributes too, so no bytes carry over into the next one.
        held.clear();
        heldTag = 0;
    }
    MapiTake Wants(const MapiPropertyHead& head) override
    {
        return heldTag == TagMessageProperties && IsText(head) && head.id == PropInternetMessageId
            ? MapiTake::First
            : MapiTake::Skip;
    }
    void Property(const MapiPropertyHead& head, const MapiValue& value) override
    {
        if (std::optional<std::string> id = ItemText(head, value.data, value.length, codePage))
            messageId = *id;
    }

    std::vector<MailAddress> to;
    std::vector<MailAddress> cc;
    std::string messageId;

private:
    // The To and Cc rows; an address only where the row gives an SMTP one.
    void ReadRecipients()
    {
        for (const TnefRecipient& row : ReadRecipientTable(
                 reinterpret_cast<const uint8_t*>(held.data()), uint32_t(held.size()), codePage)) {
            // Rows of any other type are passed over. A missing address becomes an empty one, for
            // which the writer writes the name alone.
            if (row.type == RecipientTo || row.type == RecipientCc)
                (row.type == RecipientTo ? to : cc)
                    .push_back(MailAddress { row.person.name.value_or(""), row.person.address.value_or("") });
        }
    }

    uint16_t heldTag = 0;
    std::string held;
    uint32_t codePage = DefaultCodePage;
};

} // namespace

// Members are initialised in the order declared, so both must stay last: it is built from the two
// readers above it.
struct MessageMailReader::Parts {
    TnefMessageReader message;
    MailHeadersReader headers;
    TnefConsumerPair both { message, headers };
};

MessageMailReader::MessageMailReader()
    : parts(std::make_unique<Parts>())
{
}

// Defined here, where Parts is complete, because unique_ptr needs the full type to delete it.
MessageMailReader::~MessageMailReader() = default;

TnefMessageConsumer& MessageMailReader::Consumer() { return parts->both; }

void MessageMailReader::Finish(TnefMessage& summary, MailItem& mail) const
{
    // Must come first: the sender, date, subject and bodies below are taken from the summary it
    // fills.
    parts->message.Finish(summary);
    mail.from = MailAddress { summary.senderName.value_or(""), summary.senderAddress.value_or("") };
    mail.date = SecondsOfUtcText(summary.sent);
    mail.subject = summary.subject.value_or("");
    mail.to = parts->headers.to;
    mail.cc = parts->headers.cc;
    mail.messageId = parts->headers.messageId;
    TakeBodies(summary, mail);
}

ItemMail::ItemMail(const TnefAttachment& item, unsigned depth)
    : reader(std::make_unique<TnefReader>())
{
    MessageMailReader message;
    reader->SetMessageConsumer(&message.Consumer());
    reader->SetAttachmentChecksums(false);
    result = reader->ReadEmbedded(item, list);
    // The consumer is a local while the reader lives on, so the pointer is taken back before the
    // constructor ends.
    reader->SetMessageConsumer(nullptr);
    if (result != TnefOk)
        return;
    TakeMessage(message, depth);
}

ItemMail::ItemMail(std::FILE* file)
    : reader(std::make_unique<TnefReader>())
{
    MessageMailReader message;
    GeneratedFiles generated;
    // One pass over the file feeds both the mail headers and the generated files.
    TnefConsumerPair all(message.Consumer(), *generated.Consumer());
    reader->SetMessageConsumer(&all);
    reader->SetDataLeftInFile(true);
    result = reader->Read(file, list);
    reader->SetMessageConsumer(nullptr);
    if (result != TnefOk)
        return;
    // Comes before TakeGenerated, which can then put a meeting part ahead of the calendars of
    // attached items.
    TakeMessage(message, 1);
    std::vector<std::string> warnings;
    std::vector<GeneratedFile> files = generated.Make(reader->StreamBytes(), warnings);
    TakeGenerated(files);
}

ItemMail::ItemMail(const MailItem& headers, const TnefAttachmentList& attachments)
    : mail(headers)
    , read(true)
{
    // The headers passed in may carry parts of their own; these are dropped so that the parts come
    // from the list alone.
    mail.attachments.clear();
    mail.calendars.clear();
    mail.items.clear();
    TakeAttachments(attachments, 1);
}

void ItemMail::TakeMessage(const MessageMailReader& message, unsigned depth)
{
    read = true;
    TnefMessage summary;
    message.Finish(summary, mail);
    TakeAttachments(list, depth);
}

void ItemMail::TakeGenerated(std::vector<GeneratedFile>& files)
{
    for (GeneratedFile& file : files) {
        // A deque leaves its elements in place when it grows at the end, so attachments can keep
        // pointing into these strings. A vector would move them, and the pointers to short strings
        // would dangle.
        const std::string& bytes = made.emplace_back(std::move(file.bytes));
        // A meeting object goes first, with its method and no name, so it is shown in place; a
        // published one becomes a named .ics part below.
        if (file.name == CalendarFileName && file.method != CalendarMethod::Publish) {
            mail.calendars.insert(
                mail.calendars.begin(), MailCalendar { ICalendarMethodName(file.method), bytes, "" });
        } else if (file.name.ends_with(CalendarExtension)) {
            mail.calendars.push_back(MailCalendar { "", bytes, file.name });
        } else {
            mail.attachments.push_back(MailAttachment { file.name,
                HeldBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())), "", "",
                false });
        }
    }
}

void ItemMail::TakeAttachments(const TnefAttachmentList& attachments, unsigned depth)
{
    for (const TnefAttachment* a = attachments.First(); a; a = attachments.Next(a)) {
        if (!a->IsComplete())
            continue;
        // With a limit of 32, an item found in a message at depth 31 is still opened, as depth 32;
        // one found at depth 32 is attached as its raw bytes.
        if (a->IsItem() && depth < MaxMailDepth) {
            TakeItem(*a, depth);
            continue;
        }
        // The stream's own MIME type, else the writer guesses one.
        mail.attachments.push_back(
            MailAttachment { a->Name(), a->Bytes(), a->MimeType(), a->ContentId(), a->IsInline() });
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
            // The part is a copy of the description, but its attachments still point at bytes the
            // inner object holds, so that object is kept as long as this one.
            nested.push_back(std::move(inner));
            return;
        }
    }
    // Other kinds come here, and so does a message whose stream did not read. With no form, the
    // item is attached as its own stream under its own name.
    std::vector<std::string> warnings;
    std::optional<ItemForm> form = MakeItemForm(attachment, ICalendarKeep::Text, warnings);
    if (!form) {
        mail.attachments.push_back(MailAttachment { attachment.Name(), attachment.Bytes(), "", "", false });
        return;
    }
    const std::string name = NameWithExtension(attachment.Name(), form->extension);
    const std::string& bytes = made.emplace_back(std::move(form->bytes));
    if (form->extension == CalendarExtension) {
        mail.calendars.push_back(MailCalendar { "", bytes, name });
        return;
    }
    // The empty type leaves the writer to guess one from the name and the first bytes.
    mail.attachments.push_back(MailAttachment { name,
        HeldBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())), "", "", false });
}
