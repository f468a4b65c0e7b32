#include "tnef/message.h"

#include "tnef/calendar_time.h"
#include "tnef/mapi_properties.h"
#include "tnef/mapi_values.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"
#include "tnef/tnef_reader.h"

#include <cstdio>
#include <memory>
#include <strings.h>

namespace {

// Message-level attributes.
constexpr uint16_t TagFrom = 0x8000;
constexpr uint16_t TagSubject = 0x8004;
constexpr uint16_t TagDateSent = 0x8005;
constexpr uint16_t TagDateReceived = 0x8006;
constexpr uint16_t TagMessageClass = 0x8008;
constexpr uint16_t TagBody = 0x800C;
constexpr uint16_t TagMessageProperties = 0x9003;
constexpr uint16_t TagOemCodepage = 0x9007;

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

// The sender's address by how much it says: an SMTP address beats an
// address of another kind, which beats an Exchange directory name.
enum AddressRank { NoAddress, DirectoryAddress, OtherAddress, SmtpAddress };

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

// Seconds since 1970 as ISO 8601 in UTC.
std::string IsoFromUnix(int64_t seconds)
{
    const CivilTime t = CivilFromSeconds(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02uZ", static_cast<long long>(t.year),
        t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

// Nothing for a time never set or past the year 9999.
std::optional<std::string> IsoFromFileTime(uint64_t ticks)
{
    std::optional<int64_t> seconds = UnixFromFileTime(ticks);
    if (!seconds)
        return std::nullopt;
    return IsoFromUnix(*seconds);
}

// A TNEF date; nothing for one outside 1601-9999 or that no calendar has
// (the 31st of February).
std::optional<std::string> IsoFromDateAttribute(const uint8_t* data, uint32_t length)
{
    std::optional<int64_t> seconds = UnixFromDateAttribute(data, length);
    if (!seconds)
        return std::nullopt;
    return IsoFromUnix(*seconds);
}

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
    return MapiTextValue(list, property, message.codePage.value_or(DefaultCodePage));
}

void MessagePass::Read(const uint8_t* bytes, std::size_t size)
{
    // The code page may be named anywhere: find it first, as the attachment
    // reader does before it converts names.
    ForEachMessageAttribute(bytes, size, [this](uint16_t tag, const uint8_t* data, uint32_t length) {
        if (tag == TagOemCodepage && length >= 4)
            message.codePage = ReadLe32(data);
    });
    ForEachMessageAttribute(bytes, size,
        [this](uint16_t tag, const uint8_t* data, uint32_t length) { MessageAttribute(tag, data, length); });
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
    if (TripleHeaderSize + nameLength + addressLength > length)
        return;
    found.attributeName = Text8(data + TripleHeaderSize, nameLength);
    found.attributeAddress = Text8(data + TripleHeaderSize + nameLength, addressLength);
}

void MessagePass::OfferAddress(
    const std::optional<std::string>& address, const std::optional<std::string>& type)
{
    if (!address || address->empty())
        return;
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
        if (!property.named && !property.multiValued && property.valueCount > 0)
            Property(list, property);
    }
}

void MessagePass::Property(const uint8_t* list, const MapiProperty& property)
{
    const uint8_t* value = list + property.valueOffset;
    std::optional<uint64_t> time = MapiFileTimeValue(list, property);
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
    case PropSenderSmtpAddress:
    case PropSentRepresentingSmtpAddress:
        OfferAddress(TextValue(list, property), std::string("SMTP"));
        break;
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
        if (time)
            found.propertySent = IsoFromFileTime(*time);
        break;
    case PropDeliveryTime:
        if (time)
            found.propertyReceived = IsoFromFileTime(*time);
        break;
    case PropBody:
        found.propertyBody = TextValue(list, property);
        found.propertyBodyIsUnicode = property.type == MapiTypeUnicode;
        break;
    case PropHtml:
        if (property.type == MapiTypeBinary || property.type == MapiTypeString8)
            message.htmlBody = MapiBinaryValue(list, property);
        else if (property.type == MapiTypeUnicode)
            message.htmlBody = TextValue(list, property);
        break;
    case PropRtfCompressed:
        if (property.type == MapiTypeBinary) {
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

template <class T> std::optional<T> FirstOf(const std::optional<T>& a, const std::optional<T>& b)
{
    return a ? a : b;
}

void MessagePass::Finish()
{
    // Of addresses that say as much, the properties' come first.
    OfferAddress(found.senderEmail, found.senderAddrType);
    OfferAddress(found.representingEmail, found.representingAddrType);
    if (found.attributeAddress) {
        const std::string& typed = *found.attributeAddress;
        std::size_t colon = typed.find(':');
        if (colon == std::string::npos)
            OfferAddress(typed, std::nullopt);
        else
            OfferAddress(typed.substr(colon + 1), typed.substr(0, colon));
    }
    message.messageClass = FirstOf(found.propertyClass, found.attributeClass);
    message.subject = FirstOf(found.propertySubject, found.attributeSubject);
    message.senderName = FirstOf(FirstOf(found.senderName, found.representingName), found.attributeName);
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
        if (depth >= MaxEmbeddedDepth) {
            message.embeddedCut = true;
            continue;
        }
        TnefMessage& embedded = message.embedded.emplace_back();
        embedded.name = a->Name();
        TnefAttachmentList inner;
        // Readers hold a large buffer: not on the stack, however deep.
        auto reader = std::make_unique<TnefReader>();
        embedded.result = reader->ReadEmbedded(*a, inner);
        reader.reset();
        ReadEmbeddedMessages(inner, embedded, depth + 1);
        MessagePass pass(embedded);
        pass.Read(a->Data(), a->Size());
        pass.Finish();
    }
}

int ReadAttachments(const uint8_t* bytes, std::size_t size, TnefMessage& message)
{
    std::FILE* file = size ? fmemopen(const_cast<uint8_t*>(bytes), size, "rb") : nullptr;
    if (!file) {
        message.result = size ? TnefNoMemory : TnefNoSignature;
        return message.result;
    }
    TnefAttachmentList list;
    auto reader = std::make_unique<TnefReader>();
    message.result = reader->Read(file, list);
    std::fclose(file);
    reader.reset();
    ReadEmbeddedMessages(list, message, 0);
    return message.result;
}

} // namespace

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
