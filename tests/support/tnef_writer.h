#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds TNEF streams for tests, attribute by attribute, with correct
// checksums unless told otherwise. Bytes are kept in a std::string.

// A MAPI property block, as carried by an attAttachment attribute.
class TnefPropertyBlock {
public:
    TnefPropertyBlock& AddLong(uint16_t id, uint32_t value);
    TnefPropertyBlock& AddString8(uint16_t id, const std::string& text); // with its NUL
    TnefPropertyBlock& AddUnicode(uint16_t id, const std::u16string& text); // with its NUL
    TnefPropertyBlock& AddBinary(uint16_t id, const std::string& bytes);
    TnefPropertyBlock& AddObject(uint16_t id, const std::string& bytes); // after a 16-byte interface id
    // An object whose interface is IID_IMessage: `stream` is a whole TNEF stream.
    TnefPropertyBlock& AddMessageObject(uint16_t id, const std::string& stream);
    TnefPropertyBlock& AddRaw(const std::string& bytes);
    TnefPropertyBlock& AddSystime(uint16_t id, uint64_t fileTime);
    // Named properties (ids from 0x8000): a set GUID, then a number or a name.
    TnefPropertyBlock& AddNamedLong(uint16_t id, uint32_t nameNumber, uint32_t value);
    TnefPropertyBlock& AddNamedString8(uint16_t id, const std::u16string& name, const std::string& text);
    TnefPropertyBlock& AddMultiLong(uint16_t id, const std::vector<uint32_t>& values);
    TnefPropertyBlock& AddBoolean(uint16_t id, bool value);
    // Named properties of any set (`guid`: its 16 bytes as stored), by number.
    TnefPropertyBlock& AddNamedLongIn(const std::string& guid, uint16_t id, uint32_t number, uint32_t value);
    TnefPropertyBlock& AddNamedBooleanIn(const std::string& guid, uint16_t id, uint32_t number, bool value);
    TnefPropertyBlock& AddNamedSystimeIn(
        const std::string& guid, uint16_t id, uint32_t number, uint64_t fileTime);
    TnefPropertyBlock& AddNamedBinaryIn(
        const std::string& guid, uint16_t id, uint32_t number, const std::string& bytes);
    TnefPropertyBlock& AddNamedString8In(
        const std::string& guid, uint16_t id, uint32_t number, const std::string& text);
    TnefPropertyBlock& AddNamedUnicodeIn(
        const std::string& guid, uint16_t id, uint32_t number, const std::u16string& text);
    TnefPropertyBlock& AddNamedDoubleIn(const std::string& guid, uint16_t id, uint32_t number, double value);
    // A multi-valued binary: a count, then each value's length and padded bytes.
    TnefPropertyBlock& AddNamedMultiBinaryIn(
        const std::string& guid, uint16_t id, uint32_t number, const std::vector<std::string>& values);
    std::string Bytes() const;

private:
    TnefPropertyBlock& AddCounted(uint16_t type, uint16_t id, const std::string& value);
    TnefPropertyBlock& AddNamedFixed(
        uint16_t type, const std::string& guid, uint16_t id, uint32_t number, const std::string& value);
    TnefPropertyBlock& AddNamedCounted(
        uint16_t type, const std::string& guid, uint16_t id, uint32_t number, const std::string& value);
    std::string body;
    uint32_t count = 0;
};

class TnefWriter {
public:
    static constexpr uint32_t AttachRenddata = 0x00069002;
    static constexpr uint32_t AttachData = 0x0006800F;
    static constexpr uint32_t AttachTitle = 0x00018010;
    static constexpr uint32_t Attachment = 0x00069005;
    static constexpr uint32_t OemCodepage = 0x00069007;
    static constexpr uint32_t TnefVersion = 0x00089006;
    static constexpr uint32_t MessageClass = 0x00078008;
    static constexpr uint32_t From = 0x00008000;
    static constexpr uint32_t Subject = 0x00018004;
    static constexpr uint32_t DateSent = 0x00038005;
    static constexpr uint32_t DateReceived = 0x00038006;
    static constexpr uint32_t Body = 0x0002800C;
    static constexpr uint32_t MessageProps = 0x00069003;
    static constexpr uint32_t RecipTable = 0x00069004;
    static constexpr uint32_t DateStart = 0x00030006;
    static constexpr uint32_t DateEnd = 0x00030007;

    explicit TnefWriter(uint16_t key = 0x1234);

    TnefWriter& Attribute(uint8_t level, uint32_t id, const std::string& data);
    TnefWriter& AttributeWithChecksum(uint8_t level, uint32_t id, const std::string& data, uint16_t checksum);
    TnefWriter& Raw(const std::string& bytes);

    // The usual message-level opening: version, code page, message class.
    TnefWriter& MessageHeader(
        uint32_t codePage = 1252, const std::string& messageClass = "IPM.Microsoft Mail.Note");
    TnefWriter& BeginAttachment();
    TnefWriter& Data(const std::string& bytes);
    TnefWriter& Title(const std::string& name); // with its NUL
    TnefWriter& Properties(const TnefPropertyBlock& block);
    TnefWriter& MessageProperties(const TnefPropertyBlock& block);
    // attRecipTable: a count of rows, each a property list of its own.
    TnefWriter& Recipients(const std::vector<TnefPropertyBlock>& rows);
    // Message-level texts, with their NUL.
    TnefWriter& MessageText(uint32_t id, const std::string& text);
    // attFrom: the one-off triple of a name and a "TYPE:address".
    TnefWriter& Sender(const std::string& name, const std::string& typedAddress);
    TnefWriter& Date(uint32_t id, uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
        uint16_t second);
    // A whole attachment in the usual order: start, title, data, properties.
    TnefWriter& File(
        const std::string& name, const std::string& bytes, const TnefPropertyBlock* properties = nullptr);

    // An attached Outlook item as Outlook writes it: the rendering, the title
    // "Untitled Attachment", the placeholder text as its data, then a block
    // with the embedded-message method, the display name (none when empty)
    // and the item's stream as PR_ATTACH_DATA_OBJ.
    TnefWriter& Item(const std::string& displayName, const std::string& stream);

    const std::string& Bytes() const { return bytes; }
    bool WriteTo(const std::string& path) const;

private:
    std::string bytes;
};

// The RTF body property's forms: compressed (an LZ77 stream over the preset
// dictionary, references found by a hash of 3 bytes) or stored as it is.
std::string CompressedRtf(const std::string& rtf);
std::string UncompressedRtf(const std::string& rtf);
// The checksum those forms carry in their header.
uint32_t CompressedRtfChecksum(const std::string& contents);

// A file time (100 ns ticks since 1601) of a UTC date.
uint64_t FileTimeOf(int year, int month, int day, int hour, int minute, int second);

// The GUIDs of the appointment and meeting property sets, as stored.
extern const std::string AppointmentSetGuid;
extern const std::string MeetingSetGuid;

// The text Outlook writes as the data of an attached item.
extern const std::string ItemPlaceholder;

std::string Le16(uint16_t value);
std::string Le32(uint32_t value);

// A meeting request as Outlook writes one: the class and the sent date
// first, then the message's properties (subject "Budget review", the
// organizer, the appointment's start and end, the meeting's global object
// id), then the attachments given as (name, bytes).
std::string MeetingRequestStream(const std::vector<std::pair<std::string, std::string>>& files);

// Outlook items as Outlook writes their messages: the class first, the
// subject, the time of change (2027-02-27 16:45:10) and an 8-bit body in
// code page 1252, then the item's properties, then the attachments.
// A task "Quarterly report": in progress, a quarter done, high importance,
// from 2027-03-01, due 2027-03-12, its body "Café figures first.".
std::string TaskMessageStream(const std::vector<std::pair<std::string, std::string>>& files = {});
// A contact "Ann Smith-Jones" of Acme, Inc.: one e-mail address, a
// business phone, its body "Met at the café."; `attachments` (attributes
// as AttributesOf gives them) follow the files.
std::string ContactMessageStream(
    const std::vector<std::pair<std::string, std::string>>& files = {}, const std::string& attachments = "");
// The attributes a writer wrote, without the stream's header.
std::string AttributesOf(const TnefWriter& writer);
// A distribution list "Project team" of Bob and Carol.
std::string DistributionListStream();
