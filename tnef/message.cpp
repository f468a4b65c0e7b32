/*
 * Builds a TnefMessage from a TNEF stream in two stages, because the code page of its 8-bit texts
 * may be named after the texts themselves. While the stream is read, TnefMessageReader picks the
 * attributes and properties it needs and stores them undecoded, decompressing an RTF body as its
 * pieces arrive. Once reading ends, its Finish hands that list to MessagePass, whose Read gathers
 * candidates for each field and whose Finish chooses among them. ReadMessage connects this to a
 * TnefReader and reads embedded messages from a completion hook. The closing functions answer from
 * the finished message, falling back on what the RTF body wraps.
 */
#include "tnef/message.h"

#include "tnef/calendar_time.h"
#include "tnef/embedded_stream.h"
#include "tnef/mapi_properties.h"
#include "tnef/mapi_values.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"
#include "tnef/tnef_reader.h"

#include <cstdint>
#include <cstdio>
#include <functional>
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

// What each source offered for a field, kept apart so that the choice in MessagePass::Finish does
// not depend on which came first in the stream. Within one source a later value replaces an
// earlier one. The address differs: it holds the best offer so far, with its rank.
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
    // With a four-digit year the text takes 20 characters and the closing NUL, so it fits the
    // buffer.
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

// Turns what a message reader took into the message, in stream order, the
// code page known.
class MessagePass {
public:
    // Keeps a reference, so the target must outlive the pass. Read comes before Finish, which
    // chooses from what Read gathered.
    explicit MessagePass(TnefMessage& target)
        : message(target)
    {
    }
    void Read(const MapiTakenList& taken);
    void Finish();

private:
    void MessageAttribute(const MapiTaken& taken);
    void From(const uint8_t* data, uint32_t length);
    void Property(const MapiTaken& taken);
    std::string Text8(const uint8_t* data, std::size_t length) const;
    std::optional<std::string> TextValue(const MapiPropertyHead& head, const MapiValue& value) const;
    void OfferAddress(const std::optional<std::string>& address, const std::optional<std::string>& type);

    TnefMessage& message;
    Candidates found;
};

std::string MessagePass::Text8(const uint8_t* data, std::size_t length) const
{
    std::string text;
    // Without a named code page the default one applies. The result depends on Read having looked
    // for the code page before any text is converted.
    NameFromCodePage(data, length, message.codePage.value_or(DefaultCodePage), text);
    return text;
}

std::optional<std::string> MessagePass::TextValue(const MapiPropertyHead& head, const MapiValue& value) const
{
    return MapiTextValue(head, value, message.codePage.value_or(DefaultCodePage));
}

void MessagePass::Read(const MapiTakenList& taken)
{
    // The code page may be named anywhere: found first, as the attachment
    // reader does before it converts names.
    for (const MapiTaken& item : taken.Items()) {
        // ReadLe32 takes four bytes, so a shorter attribute is ignored. If several name a code
        // page, the last one counts for all texts.
        if (!item.property && item.tag == TagOemCodepage && item.bytes.size() >= 4)
            message.codePage = ReadLe32(reinterpret_cast<const uint8_t*>(item.bytes.data()));
    }
    // The second walk converts texts, by now with the final code page.
    for (const MapiTaken& item : taken.Items()) {
        if (item.property)
            Property(item);
        else
            MessageAttribute(item);
    }
}

// Files each attribute under its own candidate. Nothing is written to the message here, since a
// property may still take precedence in Finish.
void MessagePass::MessageAttribute(const MapiTaken& taken)
{
    const auto* data = reinterpret_cast<const uint8_t*>(taken.bytes.data());
    const auto length = uint32_t(taken.bytes.size());
    switch (taken.tag) {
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
        // A body that was not held arrives without bytes. The optional is set all the same, which
        // is how the message still shows that a plain text is there.
        found.attributeBody = Text8(data, length);
        break;
    default:
        break;
    }
}

void MessagePass::From(const uint8_t* data, uint32_t length)
{
    // Both lengths lie within the first eight bytes, so a shorter attribute has nothing that can
    // be read.
    if (length < TripleHeaderSize)
        return;
    uint32_t nameLength = ReadLe16(data + 4);
    uint32_t addressLength = ReadLe16(data + 6);
    // Each length is at most 65535, so the sum cannot overflow. A name length of 6 and an address
    // length of 17 need 8 + 6 + 17 = 31 bytes; with 30 the whole attribute is ignored, name
    // included.
    if (TripleHeaderSize + nameLength + addressLength > length)
        return;
    found.attributeName = Text8(data + TripleHeaderSize, nameLength);
    // The address starts right after the name, at 14 in that example. Its type prefix is split off
    // in Finish.
    found.attributeAddress = Text8(data + TripleHeaderSize + nameLength, addressLength);
}

// Ranks an address by its type and form, and keeps it if it beats the one held. An absent or empty
// address is no offer, which also makes the look at its first character below valid.
void MessagePass::OfferAddress(
    const std::optional<std::string>& address, const std::optional<std::string>& type)
{
    if (!address || address->empty())
        return;
    AddressRank rank = OtherAddress;
    // The type is compared without regard to case and is tested first, so an address typed SMTP
    // ranks highest whatever it looks like.
    if (type && strcasecmp(type->c_str(), "SMTP") == 0)
        rank = SmtpAddress;
    else if ((type && strcasecmp(type->c_str(), "EX") == 0) || (*address)[0] == '/')
        rank = DirectoryAddress;
    else if (address->find('@') != std::string::npos && !type)
        rank = SmtpAddress;
    // Strictly greater, so among equals the first offer stays. The order of the calls in Finish
    // therefore decides ties.
    if (rank > found.addressRank) {
        found.address = *address;
        found.addressRank = rank;
    }
}

// Files a property under its candidate, or puts it straight into the message where no attribute
// competes with it: the HTML, the RTF and the code page of the HTML.
void MessagePass::Property(const MapiTaken& taken)
{
    const MapiPropertyHead& property = taken.head;
    const MapiValue value = taken.Value();
    // A property with no values would otherwise be taken for one with an empty value.
    if (taken.count == 0)
        return;
    std::optional<uint64_t> time = MapiFileTimeValue(property, value);
    switch (property.id) {
    case PropMessageClass:
        found.propertyClass = TextValue(property, value);
        break;
    case PropSubject:
        found.propertySubject = TextValue(property, value);
        break;
    case PropSenderName:
        found.senderName = TextValue(property, value);
        break;
    case PropSentRepresentingName:
        found.representingName = TextValue(property, value);
        break;
    case PropSenderSmtpAddress:
    case PropSentRepresentingSmtpAddress:
        // Offered at once, since the id itself gives the type. These come before any offer made in
        // Finish, so an address of equal rank there does not replace them.
        OfferAddress(TextValue(property, value), std::string("SMTP"));
        break;
    case PropSenderEmail:
        // The address and its type are separate properties that may come in either order, so they
        // are kept here and paired in Finish.
        found.senderEmail = TextValue(property, value);
        break;
    case PropSentRepresentingEmail:
        found.representingEmail = TextValue(property, value);
        break;
    case PropSenderAddrType:
        found.senderAddrType = TextValue(property, value);
        break;
    case PropSentRepresentingAddrType:
        found.representingAddrType = TextValue(property, value);
        break;
    case PropClientSubmitTime:
        // A value that is no time leaves the earlier candidate alone, whereas a time that cannot
        // be shown clears it.
        if (time)
            found.propertySent = IsoFromFileTime(*time);
        break;
    case PropDeliveryTime:
        if (time)
            found.propertyReceived = IsoFromFileTime(*time);
        break;
    case PropBody:
        found.propertyBody = TextValue(property, value);
        // Remembered because Finish prefers a Unicode body to the attribute's, but an 8-bit one
        // only when the attribute is absent.
        found.propertyBodyIsUnicode = property.type == MapiTypeUnicode;
        break;
    case PropHtml:
        // Bytes stay as stored, because the HTML is in its own charset and not in the stream's
        // code page. Only the UTF-16 form is converted, to UTF-8.
        if (property.type == MapiTypeBinary || property.type == MapiTypeString8)
            message.htmlBody = MapiBinaryValue(value);
        else if (property.type == MapiTypeUnicode)
            message.htmlBody = TextValue(property, value);
        break;
    case PropRtfCompressed:
        // Decompressed as it was taken.
        if (property.type == MapiTypeBinary) {
            // The status was stored as an int by TnefMessageReader::Property and gets its type
            // back here.
            message.rtfStatus = CompressedRtfStatus(taken.status);
            // Data that is not compressed RTF gives no body. With any other status what was
            // decompressed is kept, and MessageBodyFromDamagedRtf tells from the status whether it
            // is damaged.
            if (message.rtfStatus == CompressedRtfStatus::NotCompressedRtf)
                message.rtfBody.reset();
            else
                message.rtfBody = taken.bytes;
        }
        break;
    case PropInternetCodepage:
        if (property.type == MapiTypeLong)
            message.internetCodePage = uint32_t(MapiFixedValue(property, value));
        break;
    default:
        break;
    }
}

// The first value that is there. An empty text counts as being there, so it still hides the
// second.
template <class T> std::optional<T> FirstOf(const std::optional<T>& a, const std::optional<T>& b)
{
    return a ? a : b;
}

// Makes the choices once everything has been read: for most fields the property first, then the
// attribute.
void MessagePass::Finish()
{
    // Of addresses that say as much, the properties' come first.
    OfferAddress(found.senderEmail, found.senderAddrType);
    // The sender's own address was offered before this one and so wins when both rank the same.
    OfferAddress(found.representingEmail, found.representingAddrType);
    if (found.attributeAddress) {
        const std::string& typed = *found.attributeAddress;
        // Split at the first colon, so later ones stay in the address: "FAX:12:34" gives the type
        // FAX and the address 12:34. Without a colon the whole text is offered untyped and ranked
        // by its form.
        std::size_t colon = typed.find(':');
        if (colon == std::string::npos)
            OfferAddress(typed, std::nullopt);
        else
            OfferAddress(typed.substr(colon + 1), typed.substr(0, colon));
    }
    message.messageClass = FirstOf(found.propertyClass, found.attributeClass);
    message.subject = FirstOf(found.propertySubject, found.attributeSubject);
    message.senderName = FirstOf(FirstOf(found.senderName, found.representingName), found.attributeName);
    // An empty name counts as absent, so that MessageSender gives the address alone instead of
    // empty space before it in brackets.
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
    // Set only when there is an RTF body. GetMessageBody relies on this: if rtfWraps names a text
    // or HTML body, it reads rtfBody without a further check.
    if (message.rtfBody)
        message.rtfWraps = RtfWrapsWhat(message.rtfBody->data(), message.rtfBody->size());
}

// Message-level attributes the summary is read from.
constexpr uint16_t SummaryAttributes[]
    = { TagFrom, TagSubject, TagDateSent, TagDateReceived, TagMessageClass, TagOemCodepage };
// Properties it takes, besides the bodies.
constexpr uint16_t SummaryProperties[] = { PropMessageClass, PropSubject, PropClientSubmitTime,
    PropSentRepresentingName, PropSentRepresentingAddrType, PropSentRepresentingEmail, PropSenderName,
    PropSenderAddrType, PropSenderEmail, PropDeliveryTime, PropInternetCodepage, PropSenderSmtpAddress,
    PropSentRepresentingSmtpAddress };

template <std::size_t N> bool IsOneOf(uint16_t value, const uint16_t (&known)[N])
{
    for (uint16_t one : known) {
        if (value == one)
            return true;
    }
    return false;
}

bool IsBody(uint16_t id) { return id == PropBody || id == PropHtml || id == PropRtfCompressed; }

// An RTF body's header is first looked at once this much has decompressed.
constexpr std::size_t RtfFirstLook = 4096;
// Compressed bytes fed between two looks at the decompressed size. A larger step would expand more
// of a body that turns out not to be needed.
constexpr uint32_t RtfStep = 1024;

} // namespace

TnefMessageReader::TnefMessageReader(MessageBodies bodies)
    : held(bodies)
{
}

// Decides how an attribute is delivered. A property list is walked, with Wants asked about its
// properties; a plain text that is not held is only reported; the summary attributes come whole.
TnefAttributeUse TnefMessageReader::Use(uint16_t tag, uint32_t)
{
    if (tag == TagMessageProperties)
        return TnefAttributeUse::Properties;
    if (tag == TagBody)
        return held.text ? TnefAttributeUse::Whole : TnefAttributeUse::Seen;
    return IsOneOf(tag, SummaryAttributes) ? TnefAttributeUse::Whole : TnefAttributeUse::Skip;
}

void TnefMessageReader::Attribute(uint16_t tag, const uint8_t* data, uint32_t length)
{
    taken.AddAttribute(tag, data, length);
}

// Being whole is what makes an attribute's items count. The checksum result does not affect that.
void TnefMessageReader::AttributeEnd(bool complete, bool) { taken.End(complete); }

bool TnefMessageReader::HeldBody(uint16_t id) const
{
    return id == PropRtfCompressed || (id == PropBody && held.text) || (id == PropHtml && held.html);
}

MapiTake TnefMessageReader::Wants(const MapiPropertyHead& head)
{
    // The ids listed above stand for unnamed properties with a single value. A named property with
    // the same number would be something else.
    if (head.named || head.multiValued)
        return MapiTake::Skip;
    // Bodies can be large. Taken in pieces, one that is not held can be dropped as it passes
    // instead of being gathered first.
    if (IsBody(head.id))
        return MapiTake::Pieces;
    return IsOneOf(head.id, SummaryProperties) ? MapiTake::First : MapiTake::Skip;
}

// Receives a body's bytes in order. An offset of 0 starts a new body, and Property follows once
// the value is complete.
void TnefMessageReader::Piece(
    const MapiPropertyHead& head, const uint8_t* bytes, uint32_t count, uint32_t offset, uint32_t length)
{
    // Drops what may be left of an earlier body that broke off before its Property call.
    if (offset == 0)
        pieces.clear();
    if (head.id == PropRtfCompressed && head.type == MapiTypeBinary) {
        if (offset == 0) {
            rtf.Begin(length);
            // SIZE_MAX means no more looks. An RTF body that is held is expanded to its end, so
            // what it wraps need not be known early.
            rtfCheckAt = held.rtf ? SIZE_MAX : RtfFirstLook;
        }
        // Fed in steps while what it wraps is not known, so that it stops
        // soon after it is.
        while (count) {
            // While looks are due, 2500 bytes go in as 1024, 1024 and 452. If DecideRtf settles
            // the matter after the first step, the remaining 1476 go in at once.
            const uint32_t step = rtfCheckAt == SIZE_MAX || count < RtfStep ? count : RtfStep;
            rtf.Feed(bytes, step);
            bytes += step;
            count -= step;
            if (rtf.Size() >= rtfCheckAt)
                DecideRtf();
        }
    } else if (HeldBody(head.id)) {
        pieces.append(reinterpret_cast<const char*>(bytes), count);
    }
}

// Stops decompressing an RTF body not held once what it wraps is known, and
// it wraps no body that is; else looks again when twice as much is there.
void TnefMessageReader::DecideRtf()
{
    RtfWrapped wrapped;
    if (!RtfWrapsDecided(rtf.Text(), rtf.Size(), wrapped)) {
        // Doubling keeps the looks few, as each is given the text from its start: after one at
        // 4500 bytes the next comes at 9000 or soon after.
        rtfCheckAt = 2 * rtf.Size();
        return;
    }
    rtfCheckAt = SIZE_MAX;
    // Expansion goes on when the wrapped body is one to be held, because GetMessageBody later
    // recovers it from the complete RTF.
    if (!(wrapped == RtfWrapped::Text && held.text) && !(wrapped == RtfWrapped::Html && held.html))
        rtf.StopExpanding();
}

// Called once a property's value is complete. For a body this turns what Piece gathered into the
// stored item.
void TnefMessageReader::Property(const MapiPropertyHead& head, const MapiValue& value)
{
    if (!IsBody(head.id)) {
        taken.AddProperty(head, value);
        return;
    }
    // A body's bytes came as pieces: kept as they came (or, unheld, only
    // noted), an RTF body decompressed.
    MapiTaken& body = taken.AddProperty(head, MapiValue { nullptr, value.length, value.count });
    if (head.id == PropRtfCompressed && head.type == MapiTypeBinary) {
        // An empty value may come without any piece, and then Begin has not run for it. Without
        // this call, Finish would work on the state of an earlier body.
        if (value.length == 0)
            rtf.Begin(0);
        body.status = int(rtf.Finish(body.bytes));
    } else if (value.length) {
        // Hands the gathered bytes over without copying; they are empty for a body that is not
        // held. An empty value skips this, since the buffer could still hold bytes of a body that
        // broke off.
        body.bytes.swap(pieces);
    }
    pieces.clear();
}

// Leaves the taken items as they are, so it can be run again. It must wait until the stream is
// read, or a code page named later would be missed.
void TnefMessageReader::Finish(TnefMessage& message) const
{
    MessagePass pass(message);
    pass.Read(taken);
    pass.Finish();
}

namespace {

// Reads the message `read` runs `reader` over, to its summary, bodies and
// embedded messages. Each message among the attachments is read as soon as
// its bytes are complete, then let go: one is held at a time.
int ReadMessage(TnefReader& reader, TnefMessage& message, MessageBodies bodies,
    const std::function<int(TnefReader&, TnefAttachmentList&)>& read)
{
    TnefMessageReader messageReader(bodies);
    reader.SetMessageConsumer(&messageReader);
    // These settings stay on the caller's reader afterwards. Only the consumer and the hook are
    // removed at the end.
    reader.SetDataKept(false);
    reader.SetMessagesKept(true);
    reader.SetAttachmentChecksums(false);
    // Even a message a damaged stream broke off is read as far as it goes.
    const EmbeddedReading reading { [](TnefAttachment&, EmbeddedEntry&) { return true; }, true };
    std::vector<std::pair<uint32_t, std::unique_ptr<EmbeddedStream>>> embedded; // by position
    uint32_t position = 0;
    reader.SetCompletionHook([&](TnefAttachment& attachment) {
        // Counts every attachment, embedded message or not, from 1, so that the number matches the
        // position used with the list below.
        ++position;
        if (IsEmbeddedMessage(attachment))
            embedded.emplace_back(position, ReadEmbeddedStream(attachment, 1, reading));
        // Comes after the embedded message has been read from the data, and frees it before the
        // next attachment.
        attachment.ReleaseData();
    });
    TnefAttachmentList list;
    // The consumer and the hook above run inside this call, filling messageReader and embedded.
    message.result = read(reader, list);
    // Names are final once the stream is read.
    for (auto& [at, stream] : embedded)
        message.embedded.push_back(EmbeddedSummary(list.At(at)->Name(), *stream));
    message.attachments = list.Count();
    // Runs whatever the result was, so a damaged stream still gives what was read whole before the
    // damage.
    messageReader.Finish(message);
    // The consumer is a local object and the hook refers to local variables. Left in place, both
    // would dangle when the caller uses the reader again.
    reader.SetMessageConsumer(nullptr);
    reader.SetCompletionHook(nullptr);
    return message.result;
}

} // namespace

int ReadTnefMessage(TnefReader& reader, std::FILE* file, TnefMessage& message, MessageBodies bodies)
{
    // Starts from an empty message, so nothing of an earlier read remains in fields this stream
    // does not set.
    message = TnefMessage {};
    return ReadMessage(reader, message, bodies,
        [&](TnefReader& top, TnefAttachmentList& list) { return top.Read(file, list); });
}

int ReadTnefMessage(const uint8_t* bytes, std::size_t size, TnefMessage& message)
{
    message = TnefMessage {};
    auto reader = std::make_unique<TnefReader>();
    // The default MessageBodies holds all three bodies, so GetMessageBody can give each one in
    // full.
    return ReadMessage(*reader, message, MessageBodies {}, [&](TnefReader& top, TnefAttachmentList& list) {
        return top.ReadMemory(nullptr, bytes, size, list);
    });
}

// Presence is judged by the optional and not by its length, so a body that was noted but not held
// counts too.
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
    // The stored body comes before the one wrapped in the RTF. A body that was noted but not held
    // gives true with empty text.
    if (stored) {
        out = *stored;
        return true;
    }
    RtfWrapped wanted = kind == MessageBody::Text ? RtfWrapped::Text : RtfWrapped::Html;
    // An RTF body has nothing to fall back on. For the other two the RTF must wrap exactly the
    // kind asked for.
    if (kind == MessageBody::Rtf || message.rtfWraps != wanted)
        return false;
    DeencapsulateRtf(message.rtfBody->data(), message.rtfBody->size(), out);
    return true;
}

// Follows the same order as GetMessageBody: a stored text or HTML does not come from the RTF, so
// damage there does not concern it. A change to the order in one must be made in both.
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
    // At most one of the two is there now. With neither, the result is empty.
    return message.senderName ? message.senderName : message.senderAddress;
}
