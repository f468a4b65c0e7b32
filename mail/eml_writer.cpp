#include "mail/eml_writer.h"

#include "foundation/utf8.h"
#include "mail/content_type.h"
#include "mail/gmime_objects.h"
#include "mail/mime_parts.h"
#include "mail/mime_streams.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* Utf8Charset = "utf-8";

// What EmlLimit allows beyond the encoded inputs: a message's own headers
// (MIME-Version, Date, Content-Type with its boundary) and the three
// multipart levels' boundary lines; a part's boundary line and headers; a
// header field's name and folding.
constexpr uint64_t ItemAllowance = 2048;
constexpr uint64_t PartAllowance = 512;
constexpr uint64_t FieldAllowance = 128;
// Output bytes per input byte at the worst: a header text as Q-encoded
// words, "=XX" for each byte with 12 of each word's 75 octets its frame, a
// little under 7/2; a file name twice, percent-encoded in RFC 2231 sections
// (3 and each section's name) and as encoded words; a text part as
// quoted-printable, "=XX" for each byte plus a soft line break ("=" CRLF)
// every 75 characters, which is less than 13/4.
constexpr uint64_t HeaderGrowth = 4;
constexpr uint64_t NameGrowth = 8;
constexpr uint64_t TextGrowthNumerator = 13;
constexpr uint64_t TextGrowthDenominator = 4;
// Base64 lines carry 57 bytes as 76 characters and a CRLF.
constexpr uint64_t Base64LineBytes = 57;
constexpr uint64_t Base64LineOctets = 78;

uint64_t HeaderBound(const std::string& text) { return FieldAllowance + HeaderGrowth * text.size(); }

uint64_t NameBound(const std::string& name) { return FieldAllowance + NameGrowth * name.size(); }

uint64_t TextBound(uint64_t size)
{
    return size * TextGrowthNumerator / TextGrowthDenominator + FieldAllowance;
}

uint64_t Base64Bound(uint64_t size)
{
    return (size + Base64LineBytes - 1) / Base64LineBytes * Base64LineOctets;
}

// Text as UTF-8: a byte that starts no valid sequence becomes "?".
std::string ValidUtf8(const std::string& text)
{
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        Utf8Char c = Utf8Decode(text.data(), text.size(), at);
        if (c.length == 1 && uint8_t(text[at]) >= 0x80)
            valid += '?';
        else
            valid.append(text, at, c.length);
        at += c.length;
    }
    return valid;
}

// A text for a header: valid UTF-8, with no control character that could
// end the header or start another.
std::string HeaderText(const std::string& text)
{
    std::string clean = ValidUtf8(text);
    for (char& c : clean) {
        if (uint8_t(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return clean;
}

// Texts a header cannot fold: a token (a type, charset or method name) at
// most as long as RFC 6838 lets a type name be, an id or an address a
// line's worth (RFC 5321 allows 254 octets in a path).
constexpr std::size_t TokenOctets = 127;
constexpr std::size_t IdOctets = 900;
constexpr std::size_t AddressOctets = 254;

// An RFC 2045 token: printable ASCII without spaces or "tspecials".
bool IsToken(const std::string& text)
{
    if (text.empty() || text.size() > TokenOctets)
        return false;
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F
            || std::string_view("()<>@,;:\\\"/[]?=").find(char(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

// Whether the text can stand in a header as it is: printable ASCII with no
// space, angle bracket, quote or backslash.
bool IsPlainAscii(const std::string& text)
{
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F || c == '<' || c == '>' || c == '"' || c == '\\')
            return false;
    }
    return true;
}

// A message or content id without its angle brackets, empty unless it can
// be written as one.
std::string IdOf(const std::string& text)
{
    std::string id = text;
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
        id = id.substr(1, id.size() - 2);
    return id.size() <= IdOctets && IsPlainAscii(id) ? id : "";
}

// An address as written: empty unless it can be one (an address that is not
// ASCII would need the SMTPUTF8 extension, which a saved file cannot ask for).
std::string AddressOf(const std::string& text)
{
    return text.size() <= AddressOctets && IsPlainAscii(text) ? text : "";
}

// A leaf type "type/subtype" of two tokens, lowered; empty when the text is
// not one. Multipart and message types are composite: their bytes would
// be read as parts, not kept as an attachment's.
std::string LeafType(const std::string& mimeType)
{
    std::size_t slash = mimeType.find('/');
    if (slash == std::string::npos)
        return "";
    std::string type = mimeType.substr(0, slash);
    std::string subtype = mimeType.substr(slash + 1);
    if (!IsToken(type) || !IsToken(subtype))
        return "";
    std::string lowered = type + "/" + subtype;
    for (char& c : lowered)
        c = char(std::tolower(uint8_t(c)));
    if (lowered.starts_with("multipart/") || lowered.starts_with("message/"))
        return "";
    return lowered;
}

// The first bytes of an attachment, for the content-type guess.
std::string HeadOf(const FileBytes& bytes)
{
    std::size_t size = std::min<std::size_t>(bytes.size, ContentSniffBytes);
    if (bytes.data)
        return std::string(reinterpret_cast<const char*>(bytes.data), size);
    std::string head(size, '\0');
    ssize_t got;
    do
        got = pread(bytes.fd, head.data(), size, off_t(bytes.offset));
    while (got < 0 && errno == EINTR);
    head.resize(got > 0 ? std::size_t(got) : 0);
    return head;
}

std::string AttachmentType(const MailAttachment& attachment)
{
    std::string stated = LeafType(attachment.mimeType);
    if (!stated.empty())
        return stated;
    std::string head = HeadOf(attachment.bytes);
    std::string guessed = LeafType(GuessContentType(
        ValidUtf8(attachment.name), reinterpret_cast<const uint8_t*>(head.data()), head.size()));
    return guessed.empty() ? UnknownContentType : guessed;
}

FileBytes TextBytes(const std::string& text)
{
    FileBytes bytes;
    bytes.data = reinterpret_cast<const uint8_t*>(text.data());
    bytes.size = uint32_t(text.size());
    return bytes;
}

void SetContent(GMimePart* part, const FileBytes& bytes)
{
    GObjectRef<GMimeStream> stream = NewSourceStream(bytes);
    GObjectRef<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
}

// The longest name written as encoded words in Content-Type: the words of
// a longer one would not fit a header line (a quoted parameter cannot be
// folded), so it is written in RFC 2231 sections there too.
constexpr std::size_t EncodedWordNameOctets = 256;

// The disposition, and the name in both places readers look for it:
// Content-Disposition's filename (RFC 2231) and Content-Type's name, as
// encoded words for readers that know nothing else. Both in UTF-8: GMime
// would pick ISO-8859-1 where it can, which some readers take for UTF-8.
void SetDisposition(GMimeObject* part, const char* disposition, const std::string& name)
{
    g_mime_object_set_disposition(part, disposition);
    if (name.empty())
        return;
    std::string text = HeaderText(name);
    g_mime_object_set_content_disposition_parameter(part, "filename", text.c_str());
    g_mime_object_set_content_type_parameter(part, "name", text.c_str());
    GMimeParamList* dispositionParameters
        = g_mime_content_disposition_get_parameters(g_mime_object_get_content_disposition(part));
    if (GMimeParam* parameter = g_mime_param_list_get_parameter(dispositionParameters, "filename"))
        g_mime_param_set_charset(parameter, Utf8Charset);
    GMimeParamList* typeParameters = g_mime_content_type_get_parameters(g_mime_object_get_content_type(part));
    if (GMimeParam* parameter = g_mime_param_list_get_parameter(typeParameters, "name")) {
        g_mime_param_set_charset(parameter, Utf8Charset);
        if (text.size() <= EncodedWordNameOctets)
            g_mime_param_set_encoding_method(parameter, GMIME_PARAM_ENCODING_METHOD_RFC2047);
    }
}

bool HasBareCarriageReturn(const std::string& text)
{
    for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1)) {
        if (at + 1 == text.size() || text[at + 1] != '\n')
            return true;
    }
    return false;
}

GObjectRef<GMimeObject> TextPart(const char* subtype, const std::string& charset, const std::string& text)
{
    GObjectRef<GMimeObject> part(GMIME_OBJECT(g_mime_text_part_new_with_subtype(subtype)));
    if (IsToken(charset))
        g_mime_text_part_set_charset(GMIME_TEXT_PART(part.get()), charset.c_str());
    SetContent(GMIME_PART(part.get()), TextBytes(text));
    // What suits the bytes: 7bit, quoted-printable for few 8-bit bytes or
    // lines longer than 998 octets, else base64. A carriage return of its
    // own may not stand in a message: quoted-printable writes it "=0D".
    GMimeContentEncoding encoding
        = g_mime_part_get_best_content_encoding(GMIME_PART(part.get()), GMIME_ENCODING_CONSTRAINT_7BIT);
    bool isSevenBit = encoding == GMIME_CONTENT_ENCODING_DEFAULT || encoding == GMIME_CONTENT_ENCODING_7BIT;
    if (isSevenBit && HasBareCarriageReturn(text))
        encoding = GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    g_mime_part_set_content_encoding(GMIME_PART(part.get()), encoding);
    return part;
}

GObjectRef<GMimeObject> BinaryPart(const std::string& mimeType, const FileBytes& bytes)
{
    std::size_t slash = mimeType.find('/');
    GObjectRef<GMimeObject> part(GMIME_OBJECT(
        g_mime_part_new_with_type(mimeType.substr(0, slash).c_str(), mimeType.substr(slash + 1).c_str())));
    SetContent(GMIME_PART(part.get()), bytes);
    g_mime_part_set_content_encoding(GMIME_PART(part.get()), GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

GObjectRef<GMimeObject> AttachmentPart(const MailAttachment& attachment)
{
    GObjectRef<GMimeObject> part = BinaryPart(AttachmentType(attachment), attachment.bytes);
    SetDisposition(part.get(), attachment.isInline ? GMIME_DISPOSITION_INLINE : GMIME_DISPOSITION_ATTACHMENT,
        attachment.name);
    std::string contentId = IdOf(attachment.contentId);
    if (!contentId.empty())
        g_mime_part_set_content_id(GMIME_PART(part.get()), contentId.c_str());
    return part;
}

GObjectRef<GMimeObject> CalendarPart(const MailCalendar& calendar)
{
    GObjectRef<GMimeObject> part = TextPart("calendar", Utf8Charset, calendar.text);
    if (IsToken(calendar.method))
        g_mime_object_set_content_type_parameter(part.get(), "method", calendar.method.c_str());
    if (!calendar.name.empty())
        SetDisposition(part.get(), GMIME_DISPOSITION_ATTACHMENT, calendar.name);
    return part;
}

GObjectRef<GMimeObject> RtfPart(const std::string& rtf)
{
    GObjectRef<GMimeObject> part = BinaryPart("application/rtf", TextBytes(rtf));
    SetDisposition(part.get(), GMIME_DISPOSITION_ATTACHMENT, RtfBodyName);
    return part;
}

GObjectRef<GMimeObject> Multipart(const char* subtype, const std::vector<GObjectRef<GMimeObject>>& parts)
{
    GObjectRef<GMimeObject> multipart(GMIME_OBJECT(g_mime_multipart_new_with_subtype(subtype)));
    for (const GObjectRef<GMimeObject>& part : parts)
        g_mime_multipart_add(GMIME_MULTIPART(multipart.get()), part.get());
    return multipart;
}

} // namespace

GObjectRef<GMimeObject> MailHtmlPart(const MailItem& item, std::vector<bool>& related)
{
    if (!item.htmlBody)
        return nullptr;
    std::vector<GObjectRef<GMimeObject>> html;
    html.push_back(TextPart("html", item.htmlCharset, *item.htmlBody));
    for (std::size_t i = 0; i < item.attachments.size(); ++i) {
        if (IdOf(item.attachments[i].contentId).empty())
            continue;
        html.push_back(AttachmentPart(item.attachments[i]));
        related[i] = true;
    }
    if (html.size() == 1)
        return std::move(html.front());
    GObjectRef<GMimeObject> multipart = Multipart("related", html);
    g_mime_object_set_content_type_parameter(multipart.get(), "type", "text/html");
    return multipart;
}

GObjectRef<GMimeObject> MailBodyPart(const MailItem& item, std::vector<bool>& related)
{
    std::vector<GObjectRef<GMimeObject>> alternatives;
    if (item.textBody)
        alternatives.push_back(TextPart("plain", Utf8Charset, *item.textBody));
    if (GObjectRef<GMimeObject> html = MailHtmlPart(item, related))
        alternatives.push_back(std::move(html));
    if (alternatives.empty())
        return nullptr;
    if (alternatives.size() == 1)
        return std::move(alternatives.front());
    return Multipart("alternative", alternatives);
}

GObjectRef<GMimeObject> MailEmptyTextPart() { return TextPart("plain", Utf8Charset, std::string()); }

namespace {

void AddAddresses(InternetAddressList* list, const std::vector<MailAddress>& addresses)
{
    for (const MailAddress& address : addresses) {
        std::string name = HeaderText(address.name);
        std::string spec = AddressOf(address.address);
        if (name.empty() && spec.empty())
            continue;
        GObjectRef<InternetAddress> mailbox(internet_address_mailbox_new(name.c_str(), spec.c_str()));
        internet_address_set_charset(mailbox.get(), Utf8Charset);
        internet_address_list_add(list, mailbox.get());
    }
}

void SetHeaders(GMimeMessage* message, const MailItem& item)
{
    AddAddresses(g_mime_message_get_from(message), { item.from });
    AddAddresses(g_mime_message_get_to(message), item.to);
    AddAddresses(g_mime_message_get_cc(message), item.cc);
    if (!item.subject.empty())
        g_mime_message_set_subject(message, HeaderText(item.subject).c_str(), Utf8Charset);
    if (item.date) {
        if (GDateTime* date = g_date_time_new_from_unix_utc(*item.date)) {
            g_mime_message_set_date(message, date);
            g_date_time_unref(date);
        }
    }
    std::string messageId = IdOf(item.messageId);
    if (!messageId.empty())
        g_mime_message_set_message_id(message, messageId.c_str());
}

// Why an item cannot be written at all, found before anything is written:
// nested too deep, or a text larger than the 32-bit size its part's bytes
// are read by.
std::string Refusal(const MailItem& item, unsigned depth)
{
    if (depth > MaxMailDepth)
        return "items are nested more than " + std::to_string(MaxMailDepth) + " levels deep";
    for (const std::optional<std::string>* body : { &item.textBody, &item.htmlBody, &item.rtfBody }) {
        if (*body && (*body)->size() > UINT32_MAX)
            return "a body is larger than 4 GiB";
    }
    for (const MailCalendar& calendar : item.calendars) {
        if (calendar.text.size() > UINT32_MAX)
            return "a calendar part is larger than 4 GiB";
    }
    for (const MailItem& nested : item.items) {
        std::string refusal = Refusal(nested, depth + 1);
        if (!refusal.empty())
            return refusal;
    }
    return "";
}

GObjectRef<GMimeMessage> BuildMessage(const MailItem& item);

GObjectRef<GMimeObject> NestedPart(const MailItem& item)
{
    GObjectRef<GMimeMessage> message = BuildMessage(item);
    GObjectRef<GMimeObject> part(GMIME_OBJECT(g_mime_message_part_new_with_message("rfc822", message.get())));
    SetDisposition(part.get(), GMIME_DISPOSITION_ATTACHMENT, item.name);
    return part;
}

GObjectRef<GMimeMessage> BuildMessage(const MailItem& item)
{
    GObjectRef<GMimeMessage> message(g_mime_message_new(TRUE));
    SetHeaders(message.get(), item);

    std::vector<bool> related(item.attachments.size(), false);
    std::vector<GObjectRef<GMimeObject>> parts;
    if (GObjectRef<GMimeObject> body = MailBodyPart(item, related))
        parts.push_back(std::move(body));
    for (GObjectRef<GMimeObject>& part : MailContentParts(item, related))
        parts.push_back(std::move(part));

    // A message with no part at all still has an (empty) text.
    if (parts.empty())
        parts.push_back(MailEmptyTextPart());
    if (parts.size() == 1)
        g_mime_message_set_mime_part(message.get(), parts.front().get());
    else
        g_mime_message_set_mime_part(message.get(), Multipart("mixed", parts).get());
    return message;
}

uint64_t AddressesBound(const std::vector<MailAddress>& addresses)
{
    uint64_t bound = 0;
    for (const MailAddress& address : addresses)
        bound += HeaderBound(address.name) + HeaderBound(address.address);
    return bound;
}

} // namespace

std::vector<GObjectRef<GMimeObject>> MailContentParts(const MailItem& item, const std::vector<bool>& related)
{
    std::vector<GObjectRef<GMimeObject>> parts;
    if (item.rtfBody)
        parts.push_back(RtfPart(*item.rtfBody));
    for (std::size_t i = 0; i < item.attachments.size(); ++i) {
        if (!related[i])
            parts.push_back(AttachmentPart(item.attachments[i]));
    }
    for (const MailCalendar& calendar : item.calendars)
        parts.push_back(CalendarPart(calendar));
    for (const MailItem& nested : item.items)
        parts.push_back(NestedPart(nested));
    return parts;
}

std::string MailRefusal(const MailItem& item) { return Refusal(item, 0); }

uint64_t EmlLimit(const MailItem& item)
{
    uint64_t bound = ItemAllowance + AddressesBound({ item.from }) + AddressesBound(item.to)
        + AddressesBound(item.cc) + HeaderBound(item.subject) + HeaderBound(item.messageId);
    if (item.textBody)
        bound += PartAllowance + TextBound(item.textBody->size());
    if (item.htmlBody)
        bound += PartAllowance + HeaderBound(item.htmlCharset) + TextBound(item.htmlBody->size());
    if (item.rtfBody)
        bound += PartAllowance + Base64Bound(item.rtfBody->size());
    for (const MailAttachment& attachment : item.attachments) {
        bound += PartAllowance + NameBound(attachment.name) + HeaderBound(attachment.mimeType)
            + HeaderBound(attachment.contentId) + Base64Bound(attachment.bytes.size);
    }
    for (const MailCalendar& calendar : item.calendars) {
        bound += PartAllowance + HeaderBound(calendar.method) + NameBound(calendar.name)
            + TextBound(calendar.text.size());
    }
    for (const MailItem& nested : item.items)
        bound += PartAllowance + NameBound(nested.name) + EmlLimit(nested);
    return bound;
}

EmlResult WriteEml(const MailItem& item, const MailSink& sink, uint64_t limit)
{
    EmlResult result;
    result.error = MailRefusal(item);
    if (!result.error.empty())
        return result;

    EnsureGMime();
    GObjectRef<GMimeMessage> message = BuildMessage(item);

    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    SinkProgress progress;
    GObjectRef<GMimeStream> out = NewSinkStream(sink, limit, progress);
    bool done = g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), options, out.get()) >= 0
        && g_mime_stream_flush(out.get()) == 0;
    g_mime_format_options_free(options);

    result.size = progress.written;
    result.overLimit = progress.overLimit;
    if (done)
        result.written = true;
    else if (progress.overLimit)
        result.error = "the message would be larger than its limit of " + std::to_string(limit) + " bytes";
    else if (progress.sinkFailed)
        result.error = "the message could not be written out";
    else
        result.error = "an attachment's bytes could not be read";
    return result;
}

EmlResult WriteEml(const MailItem& item, const MailSink& sink)
{
    return WriteEml(item, sink, EmlLimit(item));
}
