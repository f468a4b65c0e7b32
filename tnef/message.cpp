/*
 * Fills a TnefMessage from a stream in memory by two separate readings. The attachment reader goes
 * first, through a memory-backed FILE, and gives the result code, the attachment count and the
 * embedded messages, which are read in turn from their attachments' bytes. Then a MessagePass
 * walks the attributes, gathers what plain attributes and MAPI properties say about the message,
 * and chooses between them in Finish once everything was seen. The body functions at the end work
 * on the filled message alone and unwrap text or HTML from the RTF only when asked.
 */
#include "tnef/message.h"

#include "tnef/mapi_properties.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"
#include "tnef/tnef_reader.h"

#include <cstdio>
#include <memory>
#include <strings.h>

namespace {

constexpr uint8_t LevelMessage = 1;
constexpr uint8_t LevelAttachment = 2;
constexpr std::size_t StreamHeaderSize = 6;
constexpr std::size_t AttributeHeaderSize = 9; // level, identifier, length
constexpr std::size_t ChecksumSize = 2;

// Message-level attributes.
constexpr uint16_t TagFrom = 0x8000;
constexpr uint16_t TagSubject = 0x8004;
constexpr uint16_t TagDateSent = 0x8005;
constexpr uint16_t TagDateReceived = 0x8006;
constexpr uint16_t TagMessageClass = 0x8008;
constexpr uint16_t TagBody = 0x800C;
constexpr uint16_t TagMessageProperties = 0x9003;
constexpr uint16_t TagOemCodepage = 0x9007;
constexpr uint16_t TagAttachRenddata = 0x9002;

// MAPI properties of the message.
constexpr uint16_t PropMessageClass = 0x001A;
constexpr uint16_t PropSubject = 0x0037;
constexpr uint16_t PropClientSubmitTime = 0x0039;
constexpr uint16_t PropSentRepresentingName = 0x0042;
constexpr uint16_t PropSentRepresentingAddrType = 0x0064;
constexpr uint16_t PropSentRepresentingEmail = 0x0065;
constexpr uint16_t PropSenderName = 0x0C1A;
constexpr uint16_t PropSenderAddrType = 0x0C1E;
constexpr uint16_t PropSenderEmail = 0x0C1F;
constexpr uint16_t PropDeliveryTime = 0x0E06;
constexpr uint16_t PropBody = 0x1000;
constexpr uint16_t PropRtfCompressed = 0x1009;
constexpr uint16_t PropHtml = 0x1013;
constexpr uint16_t PropInternetCodepage = 0x3FDE;
constexpr uint16_t PropSenderSmtpAddress = 0x5D01;
constexpr uint16_t PropSentRepresentingSmtpAddress = 0x5D02;

// attFrom: a one-off triple (id, size, name length, address length), then
// the name and the address as "TYPE:address", both NUL-ended.
constexpr std::size_t TripleHeaderSize = 8;

// Windows file times count 100 ns from 1601; Unix seconds from 1970.
constexpr uint64_t FileTimeTicksPerSecond = 10000000;
// The 134774 days from 1601-01-01 to 1970-01-01, at 86400 seconds each.
constexpr int64_t FileTimeToUnixSeconds = 11644473600;
constexpr int64_t SecondsPerDay = 86400;

// The sender's address by how much it says: an SMTP address beats an
// address of another kind, which beats an Exchange directory name.
enum AddressRank { NoAddress, DirectoryAddress, OtherAddress, SmtpAddress };

// What each source said, kept apart until Finish, because attributes and properties come in
// whatever order the stream has them. Only the address is settled on the way: address and
// addressRank hold the best one offered so far.
struct Candidates {
    std::optional<std::string> propertyClass, attributeClass;
    std::optional<std::string> propertySubject, attributeSubject;
    std::optional<std::string> senderName, representingName, attributeName;
    std::string address;
    AddressRank addressRank = NoAddress;
    std::optional<std::string> propertySent, attributeSent;
    std::optional<std::string> propertyReceived, attributeReceived;
    std::optional<std::string> attributeBody, propertyBody;
    bool propertyBodyIsUnicode = false;
    std::optional<std::string> senderAddrType, representingAddrType;
    std::optional<std::string> senderEmail, representingEmail;
    std::optional<std::string> attributeAddress; // "TYPE:address"
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Counts from 0000-03-01 instead, so that a year ends with February and its leap day comes
    // last. Day 0 becomes 719468, which is day 135080 of era 4, in year 369 of that era.
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = unsigned(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0; March to July and August to December have 153 days each. Day
    // 306 of the year gives index 10, January, and day 1.
    unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the next civil year: 369 + 4 * 400 + 1 is 1970.
    year = int64_t(yearOfEra) + era * 400 + (month <= 2);
}

std::string IsoTime(
    int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02uZ", static_cast<long long>(year), month,
        day, hour, minute, second);
    return text;
}

std::optional<std::string> IsoFromFileTime(uint64_t ticks)
{
    if (ticks == 0)
        return std::nullopt; // never set
    int64_t seconds = int64_t(ticks / FileTimeTicksPerSecond) - FileTimeToUnixSeconds;
    // Rounds down rather than towards zero, which keeps inDay from 0 to 86399. One second before
    // 1970 gives day -1 and second 86399, hence 1969-12-31T23:59:59Z.
    int64_t days = seconds >= 0 ? seconds / SecondsPerDay : (seconds - SecondsPerDay + 1) / SecondsPerDay;
    int64_t inDay = seconds - days * SecondsPerDay;
    int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    return IsoTime(year, month, day, unsigned(inDay / 3600), unsigned(inDay / 60 % 60), unsigned(inDay % 60));
}

// A TNEF date: year, month, day, hour, minute, second, weekday as u16s.
std::optional<std::string> IsoFromDateAttribute(const uint8_t* data, uint32_t length)
{
    constexpr uint32_t DateSize = 12;
    if (length < DateSize)
        return std::nullopt;
    unsigned year = ReadLe16(data), month = ReadLe16(data + 2), day = ReadLe16(data + 4);
    unsigned hour = ReadLe16(data + 6), minute = ReadLe16(data + 8), second = ReadLe16(data + 10);
    // A date of zeros fails on its year and counts as absent; second 60 lets a leap second
    // through.
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23
        || minute > 59 || second > 60)
        return std::nullopt;
    return IsoTime(year, month, day, hour, minute, second);
}

// Reads one message's own fields: Read once over the whole stream, then Finish once. The code
// pages, HTML and RTF go straight into the message, having one source each; the rest waits in
// found. The message is held by reference and must stay where it is until Finish returns.
class MessagePass {
public:
    explicit MessagePass(TnefMessage& target)
        : message(target)
    {
    }
    void Read(const uint8_t* bytes, std::size_t size);
    void Finish();

private:
    void MessageAttribute(uint16_t tag, const uint8_t* data, uint32_t length);
    void From(const uint8_t* data, uint32_t length);
    void Properties(const uint8_t* list, uint32_t length);
    void Property(const uint8_t* list, const MapiProperty& property);
    std::string Text8(const uint8_t* data, std::size_t length) const;
    std::optional<std::string> TextValue(const uint8_t* list, const MapiProperty& property) const;
    void OfferAddress(const std::optional<std::string>& address, const std::optional<std::string>& type);

    TnefMessage& message;
    Candidates found;
};

std::string MessagePass::Text8(const uint8_t* data, std::size_t length) const
{
    std::string text;
    NameFromCodePage(data, length, message.codePage.value_or(DefaultCodePage), text);
    return text;
}

std::optional<std::string> MessagePass::TextValue(const uint8_t* list, const MapiProperty& property) const
{
    const uint8_t* value = list + property.valueOffset;
    std::string text;
    if (property.type == MapiTypeUnicode)
        NameFromUtf16(value, property.valueLength, text);
    else if (property.type == MapiTypeString8)
        text = Text8(value, property.valueLength);
    else
        return std::nullopt;
    return text;
}

// Both rounds walk with the same checks and so stop at the same attribute. The first only looks
// for the code page, the second hands message attributes on; whatever came before a damaged
// attribute is kept.
void MessagePass::Read(const uint8_t* bytes, std::size_t size)
{
    if (size < StreamHeaderSize || ReadLe32(bytes) != TnefSignature)
        return;
    // The code page may be named anywhere: find it first, as the attachment
    // reader does before it converts names.
    for (int round = 0; round < 2; ++round) {
        std::size_t pos = StreamHeaderSize;
        bool inAttachment = false;
        while (size - pos >= AttributeHeaderSize) {
            uint8_t level = bytes[pos];
            if (level != LevelMessage && level != LevelAttachment)
                break;
            uint16_t tag = ReadLe16(bytes + pos + 1);
            uint32_t length = ReadLe32(bytes + pos + 5);
            // The first test keeps the subtraction in the second from wrapping. With 14 bytes
            // left, 5 follow the header, so a length of 3 passes and 4 fails for want of a whole
            // checksum.
            if (length > size - pos - AttributeHeaderSize
                || size - pos - AttributeHeaderSize - length < ChecksumSize)
                break;
            const uint8_t* data = bytes + pos + AttributeHeaderSize;
            if (level == LevelAttachment) {
                inAttachment = inAttachment || tag == TagAttachRenddata;
                if (!inAttachment)
                    break; // the attachment reader stops here too
            } else if (round == 0 && tag == TagOemCodepage && length >= 4) {
                message.codePage = ReadLe32(data);
            } else if (round == 1) {
                MessageAttribute(tag, data, length);
            }
            pos += AttributeHeaderSize + length + ChecksumSize;
        }
    }
}

void MessagePass::MessageAttribute(uint16_t tag, const uint8_t* data, uint32_t length)
{
    switch (tag) {
    case TagMessageClass:
        found.attributeClass = Text8(data, length);
        break;
    case TagSubject:
        found.attributeSubject = Text8(data, length);
        break;
    case TagFrom:
        From(data, length);
        break;
    case TagDateSent:
        found.attributeSent = IsoFromDateAttribute(data, length);
        break;
    case TagDateReceived:
        found.attributeReceived = IsoFromDateAttribute(data, length);
        break;
    case TagBody:
        found.attributeBody = Text8(data, length);
        break;
    case TagMessageProperties:
        Properties(data, length);
        break;
    default:
        break;
    }
}

void MessagePass::From(const uint8_t* data, uint32_t length)
{
    if (length < TripleHeaderSize)
        return;
    uint32_t nameLength = ReadLe16(data + 4);
    uint32_t addressLength = ReadLe16(data + 6);
    // Two u16 lengths cannot overflow this sum. A name of 5 and an address of 9 need 22 bytes,
    // with the address at offset 13.
    if (TripleHeaderSize + nameLength + addressLength > length)
        return;
    found.attributeName = Text8(data + TripleHeaderSize, nameLength);
    found.attributeAddress = Text8(data + TripleHeaderSize + nameLength, addressLength);
}

// Ranks an address by its type, or by its looks when the type does not settle it, and keeps it
// only if it beats the one held. Equal ranks leave the earlier in place, so the order of the calls
// decides between them.
void MessagePass::OfferAddress(
    const std::optional<std::string>& address, const std::optional<std::string>& type)
{
    if (!address || address->empty())
        return;
    // An @ makes an address SMTP only when no type came with it: a@b of type FAX keeps this rank,
    // while a@b alone becomes SMTP.
    AddressRank rank = OtherAddress;
    if (type && strcasecmp(type->c_str(), "SMTP") == 0)
        rank = SmtpAddress;
    else if ((type && strcasecmp(type->c_str(), "EX") == 0) || (*address)[0] == '/')
        rank = DirectoryAddress;
    else if (address->find('@') != std::string::npos && !type)
        rank = SmtpAddress;
    if (rank > found.addressRank) {
        found.address = *address;
        found.addressRank = rank;
    }
}

void MessagePass::Properties(const uint8_t* list, uint32_t length)
{
    MapiPropertyReader reader(list, length);
    MapiProperty property;
    while (reader.Next(property)) {
        // A named property's id has no fixed meaning, and a property without values has no bytes
        // to read. Multi-valued ones are passed over, as Property takes the value at valueOffset
        // for the whole.
        if (!property.named && !property.multiValued && property.valueCount > 0)
            Property(list, property);
    }
}

void MessagePass::Property(const uint8_t* list, const MapiProperty& property)
{
    const uint8_t* value = list + property.valueOffset;
    bool isTime = property.type == MapiTypeSystime && property.valueLength == 8;
    switch (property.id) {
    case PropMessageClass:
        found.propertyClass = TextValue(list, property);
        break;
    case PropSubject:
        found.propertySubject = TextValue(list, property);
        break;
    case PropSenderName:
        found.senderName = TextValue(list, property);
        break;
    case PropSentRepresentingName:
        found.representingName = TextValue(list, property);
        break;
    // Already known to be SMTP, so it is offered at once; of the two properties the first in the
    // list wins.
    case PropSenderSmtpAddress:
    case PropSentRepresentingSmtpAddress:
        OfferAddress(TextValue(list, property), std::string("SMTP"));
        break;
    // Address and type are separate properties in either order, so both wait for Finish to pair
    // them.
    case PropSenderEmail:
        found.senderEmail = TextValue(list, property);
        break;
    case PropSentRepresentingEmail:
        found.representingEmail = TextValue(list, property);
        break;
    case PropSenderAddrType:
        found.senderAddrType = TextValue(list, property);
        break;
    case PropSentRepresentingAddrType:
        found.representingAddrType = TextValue(list, property);
        break;
    case PropClientSubmitTime:
        if (isTime)
            found.propertySent = IsoFromFileTime(MapiFixedValue(list, property));
        break;
    case PropDeliveryTime:
        if (isTime)
            found.propertyReceived = IsoFromFileTime(MapiFixedValue(list, property));
        break;
    case PropBody:
        found.propertyBody = TextValue(list, property);
        found.propertyBodyIsUnicode = property.type == MapiTypeUnicode;
        break;
    case PropHtml:
        if (property.type == MapiTypeBinary || property.type == MapiTypeString8)
            message.htmlBody = std::string(reinterpret_cast<const char*>(value), property.valueLength);
        else if (property.type == MapiTypeUnicode)
            message.htmlBody = TextValue(list, property);
        break;
    case PropRtfCompressed:
        if (property.type == MapiTypeBinary) {
            // DecompressRtf needs a string to write to, so the body exists before the outcome is
            // known. It is dropped only when the data was no compressed RTF at all; a damaged body
            // stays, with its status to tell.
            message.rtfBody.emplace();
            message.rtfStatus = DecompressRtf(value, property.valueLength, *message.rtfBody);
            if (message.rtfStatus == CompressedRtfStatus::NotCompressedRtf)
                message.rtfBody.reset();
        }
        break;
    case PropInternetCodepage:
        if (property.type == MapiTypeLong)
            message.internetCodePage = uint32_t(MapiFixedValue(list, property));
        break;
    default:
        break;
    }
}

// Tests presence, not content: an empty property subject still wins over a filled attribute.
template <class T> std::optional<T> FirstOf(const std::optional<T>& a, const std::optional<T>& b)
{
    return a ? a : b;
}

// Settles each field from the candidates, so it must run after Read. Properties go before plain
// attributes, save for a body property that is not Unicode.
void MessagePass::Finish()
{
    // Of addresses that say as much, the properties' come first.
    OfferAddress(found.senderEmail, found.senderAddrType);
    OfferAddress(found.representingEmail, found.representingAddrType);
    if (found.attributeAddress) {
        const std::string& typed = *found.attributeAddress;
        // SMTP:a@b splits into type SMTP and address a@b; a text with no colon is offered untyped
        // and ranked by its looks. Coming last, it wins only with a higher rank.
        std::size_t colon = typed.find(':');
        if (colon == std::string::npos)
            OfferAddress(typed, std::nullopt);
        else
            OfferAddress(typed.substr(colon + 1), typed.substr(0, colon));
    }
    message.messageClass = FirstOf(found.propertyClass, found.attributeClass);
    message.subject = FirstOf(found.propertySubject, found.attributeSubject);
    message.senderName = FirstOf(FirstOf(found.senderName, found.representingName), found.attributeName);
    // An empty name would leave MessageSender with nothing before the bracketed address.
    if (message.senderName && message.senderName->empty())
        message.senderName.reset();
    if (found.addressRank != NoAddress)
        message.senderAddress = found.address;
    message.sent = FirstOf(found.propertySent, found.attributeSent);
    message.received = FirstOf(found.propertyReceived, found.attributeReceived);
    // The 8-bit body loses what its code page cannot hold; a Unicode
    // body property does not.
    if (found.propertyBody && found.propertyBodyIsUnicode)
        message.textBody = found.propertyBody;
    else
        message.textBody = FirstOf(found.attributeBody, found.propertyBody);
    // Set only where rtfBody exists, which GetMessageBody counts on when it unwraps.
    if (message.rtfBody)
        message.rtfWraps = RtfWrapsWhat(message.rtfBody->data(), message.rtfBody->size());
}

// The messages among the attachments, read from the attachments' own bytes
// (shared, never copied), each with the messages inside it.
void ReadEmbeddedMessages(const TnefAttachmentList& list, TnefMessage& message, unsigned depth)
{
    message.attachments = list.Count();
    for (TnefAttachment* a = list.First(); a; a = list.Next(a)) {
        if (!IsEmbeddedMessage(*a))
            continue;
        // The outermost call has depth 0, so levels 1 to 16 are read; a message on level 17 only
        // marks the level 16 message that holds it.
        if (depth >= MaxEmbeddedDepth) {
            message.embeddedCut = true;
            continue;
        }
        // The reference holds through the recursion, which grows embedded's own vector and not
        // this one; the next emplace_back may move the element.
        TnefMessage& embedded = message.embedded.emplace_back();
        TnefAttachmentList inner;
        // Readers hold a large buffer: not on the stack, however deep.
        auto reader = std::make_unique<TnefReader>();
        embedded.result = reader->ReadEmbedded(*a, inner);
        // Freed before going deeper, so that one reader at a time is alive whatever the depth.
        reader.reset();
        ReadEmbeddedMessages(inner, embedded, depth + 1);
        MessagePass pass(embedded);
        pass.Read(a->Data(), a->Size());
        pass.Finish();
    }
}

int ReadAttachments(const uint8_t* bytes, std::size_t size, TnefMessage& message)
{
    // The reader wants a FILE. Opened for reading only, the bytes are not written to despite the
    // cast. An empty buffer is not opened and answers as one with no signature.
    std::FILE* file = size ? fmemopen(const_cast<uint8_t*>(bytes), size, "rb") : nullptr;
    if (!file) {
        message.result = size ? TnefNoMemory : TnefNoSignature;
        return message.result;
    }
    TnefAttachmentList list;
    auto reader = std::make_unique<TnefReader>();
    message.result = reader->Read(file, list);
    // The embedded messages are read from the list's attachments, not from the file, so it can go;
    // the list must live until they are done.
    std::fclose(file);
    reader.reset();
    ReadEmbeddedMessages(list, message, 0);
    return message.result;
}

} // namespace

// Starts from an empty message, so that one object can serve for many streams. The field pass runs
// whatever the result was, so a stream with damaged attachments still gives the fields that can be
// read.
int ReadTnefMessage(const uint8_t* bytes, std::size_t size, TnefMessage& message)
{
    message = TnefMessage {};
    int result = ReadAttachments(bytes, size, message);
    MessagePass pass(message);
    pass.Read(bytes, size);
    pass.Finish();
    return result;
}

bool HasMessageBody(const TnefMessage& message, MessageBody kind)
{
    switch (kind) {
    case MessageBody::Text:
        return message.textBody || message.rtfWraps == RtfWrapped::Text;
    case MessageBody::Html:
        return message.htmlBody || message.rtfWraps == RtfWrapped::Html;
    case MessageBody::Rtf:
        return message.rtfBody.has_value();
    }
    return false;
}

bool GetMessageBody(const TnefMessage& message, MessageBody kind, std::string& out)
{
    out.clear();
    const std::optional<std::string>& stored = kind == MessageBody::Text ? message.textBody
        : kind == MessageBody::Html                                      ? message.htmlBody
                                                                         : message.rtfBody;
    if (stored) {
        out = *stored;
        return true;
    }
    RtfWrapped wanted = kind == MessageBody::Text ? RtfWrapped::Text : RtfWrapped::Html;
    // RTF has no fallback. Its test must stand here, as wanted is Html for that kind too.
    if (kind == MessageBody::Rtf || message.rtfWraps != wanted)
        return false;
    DeencapsulateRtf(message.rtfBody->data(), message.rtfBody->size(), out);
    return true;
}

bool MessageBodyFromDamagedRtf(const TnefMessage& message, MessageBody kind)
{
    if (message.rtfStatus == CompressedRtfStatus::Ok || !message.rtfBody)
        return false;
    if (kind == MessageBody::Rtf)
        return true;
    // A stored text is what GetMessageBody returns, so damage to the RTF does not touch it.
    if (kind == MessageBody::Text)
        return !message.textBody && message.rtfWraps == RtfWrapped::Text;
    return !message.htmlBody && message.rtfWraps == RtfWrapped::Html;
}

std::optional<std::string> MessageSender(const TnefMessage& message)
{
    if (message.senderName && message.senderAddress)
        return *message.senderName + " <" + *message.senderAddress + ">";
    return message.senderName ? message.senderName : message.senderAddress;
}
