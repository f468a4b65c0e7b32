/*
 * Writes TNEF streams byte by byte for tests. A property block collects encoded MAPI properties
 * and their count; the writer frames such blocks, texts and files as attributes with a level, id,
 * size and checksum, appending each to one growing string. The order of calls is therefore the
 * order in the stream, and an attachment has to be begun before its title, data and properties.
 * Further down are an RTF compressor with its checksum, a date conversion, and functions that
 * combine all this into whole meeting, task, contact and distribution list messages.
 */
#include "tests/support/tnef_writer.h"

#include <cstring>
#include <fstream>

// Low byte first whatever the machine's own order: 0x1234 becomes 34 12.
std::string Le16(uint16_t value) { return std::string { char(value & 0xFF), char(value >> 8) }; }

std::string Le32(uint32_t value) { return Le16(uint16_t(value)) + Le16(uint16_t(value >> 16)); }

namespace {
// Fills up to a multiple of four with zeros. The outer remainder keeps a full value as it is: 5
// bytes gain 3, while 8 bytes gain (4 - 0) % 4 = 0.
std::string Padded(std::string value)
{
    value.append((4 - value.size() % 4) % 4, '\0');
    return value;
}

// The sum of the bytes modulo 65536. They are read as unsigned char, since a signed char would
// make bytes from 0x80 up count as negative.
uint16_t Checksum(const std::string& data)
{
    uint32_t sum = 0;
    for (unsigned char c : data)
        sum += c;
    return uint16_t(sum);
}
} // namespace

// A fixed-size property has neither a value count nor a size; the reader knows its length from the
// type.
TnefPropertyBlock& TnefPropertyBlock::AddLong(uint16_t id, uint32_t value)
{
    body += Le16(0x0003) + Le16(id) + Le32(value);
    ++count;
    return *this;
}

// The 1 is the number of values. The size written is the one before padding, so a reader must
// round it up to reach the next property: "SMTP" with its terminator has size 5 but takes 8 bytes.
TnefPropertyBlock& TnefPropertyBlock::AddCounted(uint16_t type, uint16_t id, const std::string& value)
{
    body += Le16(type) + Le16(id) + Le32(1) + Le32(uint32_t(value.size())) + Padded(value);
    ++count;
    return *this;
}

// The terminating zero is part of the value and counted in its size, so even an empty text has
// size 1.
TnefPropertyBlock& TnefPropertyBlock::AddString8(uint16_t id, const std::string& text)
{
    return AddCounted(0x001E, id, text + '\0');
}

// The size is in bytes, not units, and includes the two-byte terminator. Surrogate pairs pass
// through as two units.
TnefPropertyBlock& TnefPropertyBlock::AddUnicode(uint16_t id, const std::u16string& text)
{
    std::string value;
    for (char16_t unit : text)
        value += Le16(uint16_t(unit));
    value += Le16(0);
    return AddCounted(0x001F, id, value);
}

TnefPropertyBlock& TnefPropertyBlock::AddBinary(uint16_t id, const std::string& bytes)
{
    return AddCounted(0x0102, id, bytes);
}

// Sixteen filler bytes stand where the object's interface id goes; they count towards the size.
TnefPropertyBlock& TnefPropertyBlock::AddObject(uint16_t id, const std::string& bytes)
{
    return AddCounted(0x000D, id, std::string(16, '\x11') + bytes);
}

TnefPropertyBlock& TnefPropertyBlock::AddMessageObject(uint16_t id, const std::string& stream)
{
    // IID_IMessage {00020307-0000-0000-C000-000000000046}, as stored.
    const std::string messageInterface(
        "\x07\x03\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    // The explicit length 16 above is needed because the id contains zero bytes, at which a plain
    // C string would end. The nested stream follows the id directly, and the size covers both.
    return AddCounted(0x000D, id, messageInterface + stream);
}

// Leaves the count alone, so the bytes go in without being declared as a property; a test can use
// this to write a block whose count and contents disagree.
TnefPropertyBlock& TnefPropertyBlock::AddRaw(const std::string& bytes)
{
    body += bytes;
    return *this;
}

TnefPropertyBlock& TnefPropertyBlock::AddSystime(uint16_t id, uint64_t fileTime)
{
    body += Le16(0x0040) + Le16(id) + Le32(uint32_t(fileTime)) + Le32(uint32_t(fileTime >> 32));
    ++count;
    return *this;
}

namespace {
const std::string PublicStrings
    = std::string("\x29\x03\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
}

// A named property has its name between id and value: the set's GUID, a kind, then the name
// itself. Kind 0 means that the name is a number.
TnefPropertyBlock& TnefPropertyBlock::AddNamedLong(uint16_t id, uint32_t nameNumber, uint32_t value)
{
    body += Le16(0x0003) + Le16(id) + PublicStrings + Le32(0) + Le32(nameNumber) + Le32(value);
    ++count;
    return *this;
}

// Kind 1 means that the name is a string, stored as a byte size and padded UTF-16 before the usual
// count, size and value. The name "Ab" has size 6 with its terminator and takes 8 bytes.
TnefPropertyBlock& TnefPropertyBlock::AddNamedString8(
    uint16_t id, const std::u16string& name, const std::string& text)
{
    std::string units;
    for (char16_t unit : name)
        units += Le16(uint16_t(unit));
    units += Le16(0);
    std::string value = text + '\0';
    body += Le16(0x001E) + Le16(id) + PublicStrings + Le32(1) + Le32(uint32_t(units.size())) + Padded(units)
        + Le32(1) + Le32(uint32_t(value.size())) + Padded(value);
    ++count;
    return *this;
}

// The number of values stands where a single counted value has 1. The longs need no sizes or
// padding, and an empty list writes just a zero count.
TnefPropertyBlock& TnefPropertyBlock::AddMultiLong(uint16_t id, const std::vector<uint32_t>& values)
{
    body += Le16(0x1003) + Le16(id) + Le32(uint32_t(values.size()));
    for (uint32_t value : values)
        body += Le32(value);
    ++count;
    return *this;
}

// Takes a full four bytes so that the next property stays aligned.
TnefPropertyBlock& TnefPropertyBlock::AddBoolean(uint16_t id, bool value)
{
    body += Le16(0x000B) + Le16(id) + Le32(value ? 1 : 0);
    ++count;
    return *this;
}

const std::string AppointmentSetGuid
    = std::string("\x02\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
const std::string MeetingSetGuid
    = std::string("\x90\xDA\xD8\x6E\x0B\x45\x1B\x10\x98\xDA\x00\xAA\x00\x3F\x13\x05", 16);

// The value comes already encoded as little-endian bytes. No size is written, so its length must
// be the one the type implies; the callers here pass 4 or 8 bytes, to which the padding adds
// nothing.
TnefPropertyBlock& TnefPropertyBlock::AddNamedFixed(
    uint16_t type, const std::string& guid, uint16_t id, uint32_t number, const std::string& value)
{
    body += Le16(type) + Le16(id) + guid + Le32(0) + Le32(number) + Padded(value);
    ++count;
    return *this;
}

// Like AddCounted, with the numeric name between the id and the value count.
TnefPropertyBlock& TnefPropertyBlock::AddNamedCounted(
    uint16_t type, const std::string& guid, uint16_t id, uint32_t number, const std::string& value)
{
    body += Le16(type) + Le16(id) + guid + Le32(0) + Le32(number) + Le32(1) + Le32(uint32_t(value.size()))
        + Padded(value);
    ++count;
    return *this;
}

TnefPropertyBlock& TnefPropertyBlock::AddNamedLongIn(
    const std::string& guid, uint16_t id, uint32_t number, uint32_t value)
{
    return AddNamedFixed(0x0003, guid, id, number, Le32(value));
}

TnefPropertyBlock& TnefPropertyBlock::AddNamedBooleanIn(
    const std::string& guid, uint16_t id, uint32_t number, bool value)
{
    return AddNamedFixed(0x000B, guid, id, number, Le32(value ? 1 : 0));
}

TnefPropertyBlock& TnefPropertyBlock::AddNamedSystimeIn(
    const std::string& guid, uint16_t id, uint32_t number, uint64_t fileTime)
{
    return AddNamedFixed(0x0040, guid, id, number, Le32(uint32_t(fileTime)) + Le32(uint32_t(fileTime >> 32)));
}

TnefPropertyBlock& TnefPropertyBlock::AddNamedBinaryIn(
    const std::string& guid, uint16_t id, uint32_t number, const std::string& bytes)
{
    return AddNamedCounted(0x0102, guid, id, number, bytes);
}

TnefPropertyBlock& TnefPropertyBlock::AddNamedString8In(
    const std::string& guid, uint16_t id, uint32_t number, const std::string& text)
{
    return AddNamedCounted(0x001E, guid, id, number, text + '\0');
}

TnefPropertyBlock& TnefPropertyBlock::AddNamedUnicodeIn(
    const std::string& guid, uint16_t id, uint32_t number, const std::u16string& text)
{
    std::string value;
    for (char16_t unit : text)
        value += Le16(uint16_t(unit));
    return AddNamedCounted(0x001F, guid, id, number, value + Le16(0));
}

TnefPropertyBlock& TnefPropertyBlock::AddNamedDoubleIn(
    const std::string& guid, uint16_t id, uint32_t number, double value)
{
    // Copying the bits is the defined way to see a double as an integer. 0.25 is
    // 0x3FD0000000000000, so the zero low half is written first, then 0x3FD00000.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return AddNamedFixed(0x0005, guid, id, number, Le32(uint32_t(bits)) + Le32(uint32_t(bits >> 32)));
}

TnefPropertyBlock& TnefPropertyBlock::AddNamedMultiBinaryIn(
    const std::string& guid, uint16_t id, uint32_t number, const std::vector<std::string>& values)
{
    // One count for the whole list, then a size and padding for each value, so entries of
    // different lengths can stand together.
    body += Le16(0x1102) + Le16(id) + guid + Le32(0) + Le32(number) + Le32(uint32_t(values.size()));
    for (const std::string& value : values)
        body += Le32(uint32_t(value.size())) + Padded(value);
    ++count;
    return *this;
}

// The count is put in front only here, so a block can still grow after its bytes have been taken.
std::string TnefPropertyBlock::Bytes() const { return Le32(count) + body; }

// The signature and key open the stream once; attributes follow with nothing between them.
TnefWriter::TnefWriter(uint16_t key) { bytes = Le32(0x223E9F78) + Le16(key); }

TnefWriter& TnefWriter::Attribute(uint8_t level, uint32_t id, const std::string& data)
{
    // The checksum is taken over the data alone, without level, id or size.
    return AttributeWithChecksum(level, id, data, Checksum(data));
}

// Takes the checksum as given, so a test can write one that does not match. The frame adds 11
// bytes to the data: 1 for the level, 4 for the id, 4 for the size and 2 for the checksum.
TnefWriter& TnefWriter::AttributeWithChecksum(
    uint8_t level, uint32_t id, const std::string& data, uint16_t checksum)
{
    bytes += char(level);
    bytes += Le32(id) + Le32(uint32_t(data.size())) + data + Le16(checksum);
    return *this;
}

TnefWriter& TnefWriter::Raw(const std::string& more)
{
    bytes += more;
    return *this;
}

// Version and code page come before the class and the other texts, so a reader knows the code page
// before it meets 8-bit text.
TnefWriter& TnefWriter::MessageHeader(uint32_t codePage, const std::string& messageClass)
{
    Attribute(1, TnefVersion, Le32(0x00010000));
    Attribute(1, OemCodepage, Le32(codePage) + Le32(0));
    return Attribute(1, MessageClass, messageClass + '\0');
}

// This attribute starts a new attachment; the level 2 attributes after it belong to that one until
// the next call.
TnefWriter& TnefWriter::BeginAttachment()
{
    // attRenddata: type, position, width, height, flags.
    return Attribute(2, AttachRenddata, Le16(1) + Le32(0xFFFFFFFF) + Le16(0) + Le16(0) + Le32(0));
}

TnefWriter& TnefWriter::Data(const std::string& data) { return Attribute(2, AttachData, data); }

TnefWriter& TnefWriter::Title(const std::string& name) { return Attribute(2, AttachTitle, name + '\0'); }

TnefWriter& TnefWriter::Properties(const TnefPropertyBlock& block)
{
    return Attribute(2, Attachment, block.Bytes());
}

TnefWriter& TnefWriter::MessageProperties(const TnefPropertyBlock& block)
{
    return Attribute(1, MessageProps, block.Bytes());
}

// Each row is a complete block with its own property count. No row size is stored, so a reader
// finds the next row only by walking through the properties.
TnefWriter& TnefWriter::Recipients(const std::vector<TnefPropertyBlock>& rows)
{
    std::string table = Le32(uint32_t(rows.size()));
    for (const TnefPropertyBlock& row : rows)
        table += row.Bytes();
    return Attribute(1, RecipTable, table);
}

TnefWriter& TnefWriter::MessageText(uint32_t id, const std::string& text)
{
    return Attribute(1, id, text + '\0');
}

TnefWriter& TnefWriter::Sender(const std::string& name, const std::string& typedAddress)
{
    std::string paddedName = name + '\0';
    paddedName.append(paddedName.size() % 2, '\0');
    std::string address = typedAddress + '\0';
    std::string triple = Le16(0x0004) + Le16(uint16_t(16 + paddedName.size() + address.size()))
        + Le16(uint16_t(paddedName.size())) + Le16(uint16_t(address.size()));
    std::string data = triple + paddedName + address;
    return Attribute(1, From, Padded(data));
}

TnefWriter& TnefWriter::Date(
    uint32_t id, uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second)
{
    // The seventh word is zero whatever the date.
    return Attribute(
        1, id, Le16(year) + Le16(month) + Le16(day) + Le16(hour) + Le16(minute) + Le16(second) + Le16(0));
}

TnefWriter& TnefWriter::File(
    const std::string& name, const std::string& data, const TnefPropertyBlock* properties)
{
    // The opening attribute must come first, or the title and data would fall to the previous
    // attachment. The properties may be null; they are encoded during the call, so the caller's
    // block need not outlive it.
    BeginAttachment();
    Title(name);
    Data(data);
    if (properties)
        Properties(*properties);
    return *this;
}

const std::string ItemPlaceholder
    = "This attachment is a MAPI 1.0 embedded message and is not supported by this mail system.";

// Attaches a whole TNEF stream as an embedded message. The stream travels as an object in the
// property block, while the ordinary data holds just the placeholder sentence. The title is fixed
// too, so the item's own name is found only in the properties.
TnefWriter& TnefWriter::Item(const std::string& displayName, const std::string& stream)
{
    constexpr uint16_t AttachMethod = 0x3705;
    constexpr uint32_t EmbeddedMessage = 5;
    constexpr uint16_t RenderingPosition = 0x370B;
    constexpr uint16_t DisplayName = 0x3001;
    constexpr uint16_t AttachDataObject = 0x3701;
    TnefPropertyBlock block;
    block.AddLong(AttachMethod, EmbeddedMessage).AddLong(RenderingPosition, 0xFFFFFFFF);
    // An empty name leaves the property out altogether, which differs from writing an empty
    // string.
    if (!displayName.empty())
        block.AddString8(DisplayName, displayName);
    block.AddMessageObject(AttachDataObject, stream);
    BeginAttachment();
    Title("Untitled Attachment");
    Data(ItemPlaceholder + '\0');
    return Properties(block);
}

bool TnefWriter::WriteTo(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing before the test brings out errors that the destructor would swallow. A file that
    // could not be opened also gives false here.
    return bool(out.flush());
}

namespace {

// The text that compressed RTF presets in its dictionary. A reader starts from the same 207 bytes,
// so changing one character would spoil the references into it.
constexpr char RtfPreset[]
    = "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss "
      "\\fmodern \\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier"
      "{\\colortbl\\red0\\green0\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
// A reference is 16 bits: 12 for the offset, hence 4096, and 4 for the length less 2, hence at
// most 15 + 2 = 17.
constexpr std::size_t Window = 4096;
constexpr std::size_t MinMatch = 3;
constexpr std::size_t MaxMatch = 17;

std::string RtfHeader(uint32_t contentsSize, uint32_t rawSize, const char* form, uint32_t checksum)
{
    // The first size also counts the three fields after it, which are 12 bytes. The form is
    // exactly four characters with no terminator.
    return Le32(contentsSize + 12) + Le32(rawSize) + std::string(form, 4) + Le32(checksum);
}

// Collects tokens eight to a control byte.
class TokenWriter {
public:
    void Literal(char byte)
    {
        Begin();
        run += byte;
        ++tokens;
    }
    void Reference(std::size_t offset, std::size_t length)
    {
        // Begin goes first because it may open a new group, which moves controlAt and resets the
        // token number used for the bit.
        Begin();
        out[controlAt] = char(uint8_t(out[controlAt]) | (1u << tokens));
        // The high byte goes first here, unlike the other numbers in the stream. Offset 207 with
        // length 3 gives 0x0CF1, written 0C F1.
        uint16_t word = uint16_t((offset << 4) | (length - 2));
        run += char(word >> 8);
        run += char(word & 0xFF);
        ++tokens;
    }
    std::string Finish()
    {
        // Adds the last group, which may have fewer than eight tokens; its unused control bits
        // stay zero. To be called once, as the run is not cleared.
        out += run;
        return out;
    }

private:
    void Begin()
    {
        // A group's control byte is reserved before its tokens are known and filled in bit by bit,
        // lowest first. The test for empty output opens the first group.
        if (tokens == 8 || out.empty()) {
            out += run;
            run.clear();
            controlAt = out.size();
            out += '\0';
            tokens = 0;
        }
    }
    std::string out;
    std::string run;
    std::size_t controlAt = 0;
    unsigned tokens = 0;
};

} // namespace

uint32_t CompressedRtfChecksum(const std::string& contents)
{
    // The usual reflected CRC-32 polynomial, but starting from zero and without the final
    // inversion, so a stock CRC-32 gives another result. Empty contents give 0.
    uint32_t crc = 0;
    for (unsigned char c : contents) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

std::string CompressedRtf(const std::string& rtf)
{
    // The dictionary laid out in a line: zeros, the preset, then the text;
    // position p sits at dictionary offset (p + preset length) mod 4096.
    const std::size_t presetLength = sizeof RtfPreset - 1;
    // The zeros put the end of the preset at position 4096, where the text begins; that is
    // dictionary offset (4096 + 207) mod 4096 = 207.
    std::string line(Window - presetLength, '\0');
    line += RtfPreset;
    const std::size_t start = line.size();
    line += rtf;

    // Remembers just the latest position for each hash of three bytes, so a longer match further
    // back can be missed. That costs size, not correctness.
    std::vector<int64_t> lastAt(1 << 16, -1);
    auto hashAt = [&](std::size_t p) {
        // Reads two bytes past p, so callers first check that three bytes remain.
        return ((uint8_t(line[p]) << 8) ^ (uint8_t(line[p + 1]) << 4) ^ uint8_t(line[p + 2])) & 0xFFFF;
    };
    // Indexes the preset, so that even the first words of the text can refer to it. The leading
    // zeros are not indexed.
    for (std::size_t p = start - presetLength; p + MinMatch <= start; ++p)
        lastAt[hashAt(p)] = int64_t(p);

    TokenWriter tokens;
    std::size_t p = start;
    while (p < line.size()) {
        std::size_t length = 0;
        std::size_t from = 0;
        if (p + MinMatch <= line.size()) {
            int64_t candidate = lastAt[hashAt(p)];
            // Within this distance the dictionary has not yet been overwritten at that offset. It
            // also keeps a normal reference from pointing at the current writing place, which
            // would read as the end marker.
            if (candidate >= 0 && p - std::size_t(candidate) < Window) {
                from = std::size_t(candidate);
                // The bytes are compared because different triples can share a hash. A match may
                // run into the text it is producing: "aaaaaa" becomes one literal and a reference
                // of length 5 at distance 1, which a reader copies byte by byte.
                while (
                    length < MaxMatch && p + length < line.size() && line[from + length] == line[p + length])
                    ++length;
            }
        }
        std::size_t step = length >= MinMatch ? length : 1;
        if (length >= MinMatch)
            tokens.Reference((from + presetLength) % Window, length);
        else
            tokens.Literal(line[p]);
        // Positions inside a match are indexed as well, so later matches can start in the middle
        // of it.
        for (std::size_t q = p; q < p + step && q + MinMatch <= line.size(); ++q)
            lastAt[hashAt(q)] = int64_t(q);
        p += step;
    }
    // Empty text yields this token alone: control byte 01, then 0C F0.
    tokens.Reference((p + presetLength) % Window, 2); // the end marker: a reference to where writing is
    std::string contents = tokens.Finish();
    return RtfHeader(uint32_t(contents.size()), uint32_t(rtf.size()), "LZFu", CompressedRtfChecksum(contents))
        + contents;
}

std::string UncompressedRtf(const std::string& rtf)
{
    // Stored as it is: both sizes come from the same length, the first with 12 added in the
    // header, and the checksum is zero.
    return RtfHeader(uint32_t(rtf.size()), uint32_t(rtf.size()), "MELA", 0) + rtf;
}

uint64_t FileTimeOf(int year, int month, int day, int hour, int minute, int second)
{
    // Days from 1970 by the civil calendar, then ticks from 1601.
    int y = year - (month <= 2);
    // Years run from March here, so January and February belong to the year before and a leap day
    // falls last. The adjustment by 399 makes the division round down for negative years.
    int era = (y >= 0 ? y : y - 399) / 400;
    int yearOfEra = y - era * 400;
    // Turns months counted from March into days: April is 1, and (153 + 2) / 5 = 31, the length of
    // March.
    int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1970. 1
    // January 1970 gives 4 * 146097 + 135080 - 719468 = 0.
    int64_t days = int64_t(era) * 146097 + dayOfEra - 719468;
    int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    // Moves the start from 1970 to 1601 and counts in units of 100 nanoseconds. The result is
    // unsigned, so dates have to be from 1601 on.
    return uint64_t(seconds + 11644473600) * 10000000u;
}

std::string MeetingRequestStream(const std::vector<std::pair<std::string, std::string>>& files)
{
    constexpr uint16_t PropSubject = 0x0037;
    constexpr uint16_t PropSentRepresentingName = 0x0042;
    constexpr uint16_t PropSentRepresentingAddrType = 0x0064;
    constexpr uint16_t PropSentRepresentingEmail = 0x0065;
    TnefPropertyBlock props;
    // The organizer is given by properties alone, with no From attribute. The ids from 0x8001 up
    // are merely distinct within this block; the GUID and number identify each named property. The
    // meeting runs from 9:00 to 10:00.
    props.AddString8(PropSubject, "Budget review")
        .AddString8(PropSentRepresentingName, "Ada Organizer")
        .AddString8(PropSentRepresentingAddrType, "SMTP")
        .AddString8(PropSentRepresentingEmail, "ada@example.com")
        .AddNamedSystimeIn(AppointmentSetGuid, 0x8001, 0x820D, FileTimeOf(2027, 1, 4, 9, 0, 0))
        .AddNamedSystimeIn(AppointmentSetGuid, 0x8002, 0x820E, FileTimeOf(2027, 1, 4, 10, 0, 0))
        .AddNamedBinaryIn(MeetingSetGuid, 0x8003, 0x0003, std::string(40, '\x05') + Le32(0));
    TnefWriter writer;
    writer.MessageHeader(1252, "IPM.Schedule.Meeting.Request")
        .Date(TnefWriter::DateSent, 2026, 12, 20, 8, 30, 0)
        .MessageProperties(props);
    // Attachments come after the message's own attributes, in the order given; equal names are not
    // merged.
    for (const auto& [name, bytes] : files)
        writer.File(name, bytes);
    return writer.Bytes();
}

namespace {

const std::string TaskSetGuid
    = std::string("\x03\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
const std::string AddressSetGuid
    = std::string("\x04\x20\x06\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
constexpr uint32_t DateModified = 0x00038020;
constexpr uint16_t PropMessageClass = 0x001A;
constexpr uint16_t PropSubject = 0x0037;

// The message-level opening Outlook writes for an item: version, code page
// and class, its subject, the time it last changed and its 8-bit body;
// then the properties, then the attachments given as (name, bytes).
std::string ItemStream(const std::string& messageClass, const std::string& subject, const std::string& body,
    TnefPropertyBlock props, const std::vector<std::pair<std::string, std::string>>& files)
{
    TnefWriter writer;
    // The callers put the subject in their properties too, so a reader meets it twice. The fixed
    // date keeps the output the same from run to run.
    writer.MessageHeader(1252, messageClass)
        .MessageText(TnefWriter::Subject, subject)
        .Date(DateModified, 2027, 2, 27, 16, 45, 10)
        .MessageText(TnefWriter::Body, body)
        .MessageProperties(props);
    for (const auto& [name, bytes] : files)
        writer.File(name, bytes);
    return writer.Bytes();
}

std::string Utf16z(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text)
        bytes += Le16(uint16_t(unit));
    return bytes + Le16(0);
}

} // namespace

std::string TaskMessageStream(const std::vector<std::pair<std::string, std::string>>& files)
{
    constexpr uint16_t PropImportance = 0x0017;
    TnefPropertyBlock props;
    // Covers the fixed-size named types in one message: a long, a double, a boolean and two times,
    // both at midnight. \xE9 in the body is an accented e in code page 1252.
    props.AddString8(PropMessageClass, "IPM.Task")
        .AddLong(PropImportance, 2)
        .AddString8(PropSubject, "Quarterly report")
        .AddNamedLongIn(TaskSetGuid, 0x8022, 0x8101, 1)
        .AddNamedDoubleIn(TaskSetGuid, 0x8023, 0x8102, 0.25)
        .AddNamedBooleanIn(TaskSetGuid, 0x8024, 0x811C, false)
        .AddNamedSystimeIn(TaskSetGuid, 0x8025, 0x8104, FileTimeOf(2027, 3, 1, 0, 0, 0))
        .AddNamedSystimeIn(TaskSetGuid, 0x8026, 0x8105, FileTimeOf(2027, 3, 12, 0, 0, 0));
    return ItemStream("IPM.Task", "Quarterly report", "Caf\xE9 figures first.", props, files);
}

std::string AttributesOf(const TnefWriter& writer)
{
    constexpr std::size_t HeaderSize = 6; // the signature and the key
    // What remains can be appended to another stream, which has its own signature and key.
    return writer.Bytes().substr(HeaderSize);
}

std::string ContactMessageStream(
    const std::vector<std::pair<std::string, std::string>>& files, const std::string& attachments)
{
    constexpr uint16_t PropDisplayName = 0x3001;
    constexpr uint16_t PropGivenName = 0x3A06;
    constexpr uint16_t PropBusinessPhone = 0x3A08;
    constexpr uint16_t PropSurname = 0x3A11;
    constexpr uint16_t PropCompany = 0x3A16;
    TnefPropertyBlock props;
    props.AddString8(PropMessageClass, "IPM.Contact")
        .AddString8(PropSubject, "Smith-Jones, Ann")
        .AddUnicode(PropDisplayName, u"Ann Smith-Jones")
        .AddUnicode(PropGivenName, u"Ann")
        .AddUnicode(PropBusinessPhone, u"+1 555 0100")
        .AddUnicode(PropSurname, u"Smith-Jones")
        .AddUnicode(PropCompany, u"Acme, Inc.")
        .AddNamedUnicodeIn(AddressSetGuid, 0x8016, 0x8080, u"Ann (work)")
        .AddNamedUnicodeIn(AddressSetGuid, 0x8017, 0x8082, u"SMTP")
        .AddNamedUnicodeIn(AddressSetGuid, 0x8018, 0x8083, u"ann@example.com");
    // The extra attachments are joined on unframed, so they must be bare attributes such as
    // AttributesOf returns. The subject is 8-bit while the names are UTF-16, so a reader needs
    // both string types.
    return ItemStream("IPM.Contact", "Smith-Jones, Ann", "Met at the caf\xE9.", props, files) + attachments;
}

std::string DistributionListStream()
{
    constexpr uint16_t PropDisplayName = 0x3001;
    const std::string oneOffProvider
        = std::string("\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02", 16);
    const std::string wrappedProvider
        = std::string("\xC0\x91\xAD\xD3\x51\x9D\xCF\x11\xA4\xA9\x00\xAA\x00\x47\xFA\xA4", 16);
    constexpr uint16_t OneOffUnicodeNoRichText = 0x9001;
    // An entry id: four zero bytes, the provider, two words, then name, address type and address,
    // each ending in a zero unit. Bob's takes 24 + 8 + 10 + 32 = 74 bytes.
    auto oneOff = [&](const std::u16string& name, const std::u16string& address) {
        return Le32(0) + oneOffProvider + Le16(0) + Le16(OneOffUnicodeNoRichText) + Utf16z(name)
            + Utf16z(u"SMTP") + Utf16z(address);
    };
    // Puts 21 bytes in front of a whole entry, the last a single zero, so Bob's grows to 95 and is
    // padded to 96 in the list.
    auto wrapped = [&](const std::string& entry) { return Le32(0) + wrappedProvider + '\0' + entry; };
    TnefPropertyBlock props;
    // The two lists name the same members in the same order, once wrapped and once plain, so
    // entries can be matched by position. Keep them in step when adding a member.
    props.AddString8(PropMessageClass, "IPM.DistList")
        .AddString8(PropSubject, "Project team")
        .AddUnicode(PropDisplayName, u"Project team")
        .AddNamedUnicodeIn(AddressSetGuid, 0x8020, 0x8053, u"Project team")
        .AddNamedMultiBinaryIn(AddressSetGuid, 0x8021, 0x8055,
            { wrapped(oneOff(u"Bob", u"bob@example.com")), wrapped(oneOff(u"Carol", u"carol@example.com")) })
        .AddNamedMultiBinaryIn(AddressSetGuid, 0x8022, 0x8054,
            { oneOff(u"Bob", u"bob@example.com"), oneOff(u"Carol", u"carol@example.com") });
    return ItemStream("IPM.DistList", "Project team", "Everyone on the project.", props, {});
}
