/*
 * Parses a TNEF stream into a list of attachments and saves their bytes. Read checks the signature
 * and key, then loops: ReadAttribute loads one attribute into the shared `attribute` member and
 * ApplyAttribute hands its contents to the current attachment. Data buffers move from attribute to
 * attachment without copying, so each heap block has one owner at a time. Finish runs over the new
 * attachments after the loop, even when it stopped on damage, because names depend on a code page
 * that may come late and data may have to be dug out of a property block.
 */
#include "app/tnef_reader.h"

#include "app/attachment_files.h"
#include "app/tnef_names.h"
#include "app/tnef_properties.h"
#include "foundation/heap.h"

#include <new>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr uint8_t LevelMessage = 1;
constexpr uint8_t LevelAttachment = 2;

constexpr uint16_t TagAttachRenddata = 0x9002;
constexpr uint16_t TagAttachData = 0x800F;
constexpr uint16_t TagAttachTitle = 0x8010;
constexpr uint16_t TagAttachment = 0x9005;
constexpr uint16_t TagOemCodepage = 0x9007;

// Property blocks this short carry no usable long name.
constexpr uint32_t LongNameGuard = 80;
// Names are kept to 255 bytes of UTF-8; no more raw bytes than this can be
// needed to make them.
constexpr uint32_t MaxRawNameBytes = 1024;

// Little-endian, whatever the host: bytes 05 90 06 00 give 0x00069005. The casts keep the shift by
// 24 out of signed int.
uint32_t U32(const uint8_t* p)
{
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// How many bytes the file holds after its current position, where that can
// be known without reading (regular files, memory streams); pipes cannot.
bool BytesLeftInFile(std::FILE* file, uint64_t& left)
{
    // Pipes fail here, which leaves the size unknown and turns off the length check in
    // ReadAttribute.
    long here = std::ftell(file);
    if (here < 0)
        return false;
    struct stat info;
    int fd = fileno(file);
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        left = info.st_size > here ? uint64_t(info.st_size - here) : 0;
        return true;
    }
    // Memory streams have no usable descriptor, so the end is found by seeking. The position must
    // be restored, or the parser would start at the end.
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here)
        return false;
    left = uint64_t(end - here);
    return true;
}

} // namespace

// `block` and `properties` are released separately, so they must never point at the same memory;
// Finish clears `properties` when it turns the block into data.
TnefAttachment::~TnefAttachment()
{
    FreeData();
    HeapRelease(properties);
}

void TnefAttachment::FreeData()
{
    HeapRelease(block);
    block = nullptr;
    data = nullptr;
    size = 0;
}

// Takes ownership of `owned`; `start` may point inside it, so only `block` is ever released and
// `data` is just a view. `owned` must not be the block already held, which is freed first.
void TnefAttachment::TakeData(uint8_t* owned, const uint8_t* start, uint32_t length)
{
    FreeData();
    block = owned;
    data = start;
    size = length;
}

// Leaves `length` as it was; ReadAttribute resets it itself.
void TnefAttribute::Free()
{
    HeapRelease(data);
    data = nullptr;
}

// Passes the buffer to the caller and zeroes `length`, so a caller that needs the length must copy
// it first.
uint8_t* TnefAttribute::TakeData()
{
    uint8_t* taken = data;
    data = nullptr;
    length = 0;
    return taken;
}

// `bytesLeft` drops only after a full read; on a short one every caller gives up.
bool TnefReader::ReadBytes(void* to, std::size_t count)
{
    if (count == 0)
        return true;
    if (std::fread(to, 1, count, file) != count)
        return false;
    if (sizeKnown)
        bytesLeft -= count;
    return true;
}

int TnefReader::Read(std::FILE* stream, TnefAttachmentList& list)
{
    file = stream;
    sizeKnown = BytesLeftInFile(file, bytesLeft);
    // 0 means that no code page was declared; Finish then uses DefaultCodePage.
    codePage = 0;

    uint8_t header[4];
    if (!ReadBytes(header, 4))
        return TnefNoSignature;
    if (U32(header) != TnefSignature)
        return TnefBadSignature;
    if (!ReadBytes(header, 2))
        return TnefNoKey;
    legacyKey = uint16_t(header[0] | (header[1] << 8));

    // The list may already hold attachments; only those added after this count are finished below.
    uint32_t countBefore = list.Count();
    TnefAttachment* current = nullptr;
    int result;
    for (;;) {
        result = ReadAttribute();
        if (result != TnefAttributeRead)
            break;
        if (attribute.level == LevelMessage) {
            if (attribute.tag == TagOemCodepage && attribute.length >= 4)
                codePage = U32(attribute.data);
            continue;
        }
        // This attribute opens a new attachment, so the previous one is complete and goes into the
        // list. Other attachment attributes before the first of these end the read with
        // TnefNoAttachment.
        if (attribute.tag == TagAttachRenddata) {
            list.Append(current);
            current = new (std::nothrow) TnefAttachment;
            if (!current) {
                result = TnefNoMemory;
                break;
            }
        }
        if (!current) {
            result = TnefNoAttachment;
            break;
        }
        ApplyAttribute(*current);
    }
    // The last attachment has no successor to push it into the list. This also keeps what was read
    // before a failure.
    list.Append(current);
    // A read that failed midway can leave a partly filled buffer here.
    attribute.Free();

    for (TnefAttachment* a = list.At(countBefore + 1); a && countBefore < list.Count(); a = list.Next(a))
        Finish(*a);
    return result;
}

int TnefReader::ReadAttribute()
{
    attribute.Free();
    attribute.length = 0;

    uint8_t level;
    // Running out of bytes between attributes is the normal end, so it gives TnefOk; anywhere
    // later it is a truncation.
    if (std::fread(&level, 1, 1, file) != 1)
        return TnefOk;
    if (sizeKnown)
        --bytesLeft;
    if (level != LevelMessage && level != LevelAttachment)
        return TrailingPaddingOnly(level) ? TnefOk : TnefBadLevel;
    attribute.level = level;

    uint8_t head[8];
    if (!ReadBytes(head, 8))
        return TnefTruncated;
    // The tag is the low half and the type the high half: 0x00069005 is tag 0x9005, type 6.
    uint32_t id = U32(head);
    attribute.type = uint16_t(id >> 16);
    attribute.tag = uint16_t(id);
    uint32_t length = U32(head + 4);
    if (length > TnefMaxAttributeLength)
        return TnefTooLong;
    // Checked before allocating, so a false length in a short file costs no memory. The 2 is the
    // checksum: a length of 1000 with 1001 bytes left is refused. The 64-bit sum cannot wrap.
    if (sizeKnown && uint64_t(length) + 2 > bytesLeft)
        return TnefTruncated;

    if (length) {
        attribute.data = static_cast<uint8_t*>(HeapAllocate(length));
        if (!attribute.data)
            return TnefNoMemory;
        attribute.length = length;
        if (!ReadBytes(attribute.data, length))
            return TnefTruncated;
    }
    uint8_t checksum[2];
    if (!ReadBytes(checksum, 2))
        return TnefTruncated;
    attribute.checksum = uint16_t(checksum[0] | (checksum[1] << 8));
    return TnefAttributeRead;
}

// Mail programs often append a line end or NULs to a saved stream: a tail
// of nothing but CR, LF and NUL ends the stream cleanly.
bool TnefReader::TrailingPaddingOnly(uint8_t first)
{
    auto isPadding = [](int byte) { return byte == 0 || byte == '\r' || byte == '\n'; };
    if (!isPadding(first))
        return false;
    int byte;
    // Consumes the stream without updating `bytesLeft`, which is fine since either answer ends
    // Read's loop.
    while ((byte = std::fgetc(file)) != EOF) {
        if (!isPadding(byte))
            return false;
    }
    return true;
}

void TnefReader::ApplyAttribute(TnefAttachment& attachment)
{
    switch (attribute.tag) {
    case TagAttachData: {
        // Saved first because TakeData zeroes it.
        uint32_t length = attribute.length;
        uint8_t* owned = attribute.TakeData();
        attachment.TakeData(owned, owned, length);
        attachment.hasAttachData = true;
        // The property block was kept only as a possible source of data, and now there is real
        // data.
        HeapRelease(attachment.properties);
        attachment.properties = nullptr;
        attachment.propertiesLength = 0;
        break;
    }
    // Title and long name share `pendingName`, so the one set last in stream order stays. The
    // bytes stay in the stream's code page until Finish.
    case TagAttachTitle: {
        const uint8_t* bytes = attribute.data;
        uint32_t length = 0;
        while (length < attribute.length && length < MaxRawNameBytes && bytes[length])
            ++length;
        if (attachment.pendingName.Set(reinterpret_cast<const char*>(bytes), length))
            attachment.pendingIsUtf8 = false;
        break;
    }
    case TagAttachment:
        TakeProperties(attachment);
        break;
    default:
        break;
    }
}

// Looks for the long file name, and keeps the block when the attachment has
// no data yet, since its bytes may be a property of the block.
void TnefReader::TakeProperties(TnefAttachment& attachment)
{
    const uint8_t* block = attribute.data;
    uint32_t length = attribute.length;
    TnefPropertyValue value;
    // The guard also keeps `length - 16` from wrapping below zero.
    if (length > LongNameGuard && FindTnefProperty(block, length - 16, PropLongFilename, value)) {
        const uint8_t* bytes = block + value.offset;
        uint32_t n = value.length < MaxRawNameBytes ? value.length : MaxRawNameBytes;
        bool isUtf8 = value.type == PropTypeUnicode;
        std::string text;
        if (isUtf8) {
            text = NameFromUtf16(bytes, n);
        } else {
            // A name of this type stays in the code page and ends at its first NUL, like a title.
            uint32_t end = 0;
            while (end < n && bytes[end])
                ++end;
            text.assign(reinterpret_cast<const char*>(bytes), end);
        }
        // An empty long name would only hide the title.
        if (!text.empty() && attachment.pendingName.Set(text.c_str(), uint32_t(text.size())))
            attachment.pendingIsUtf8 = isUtf8;
    }
    if (!attachment.hasAttachData) {
        HeapRelease(attachment.properties);
        // The length is copied before TakeData clears it. A later block replaces an earlier one.
        attachment.propertiesLength = attribute.length;
        attachment.properties = attribute.TakeData();
    }
}

void TnefReader::Finish(TnefAttachment& attachment) const
{
    // Fallback for attachments without a data attribute: the data is a slice of the property
    // block, which becomes the attachment's block whole. For an object value the first 16 bytes
    // are skipped, so 100 bytes yield 84.
    if (!attachment.hasAttachData && attachment.properties) {
        TnefPropertyValue value;
        if (FindTnefProperty(attachment.properties, attachment.propertiesLength, PropAttachData, value)) {
            const uint8_t* start = attachment.properties + value.offset;
            if (value.type == PropTypeBinary)
                attachment.TakeData(attachment.properties, start, value.length);
            else if (value.type == PropTypeObject && value.length >= 16)
                attachment.TakeData(attachment.properties, start + 16, value.length - 16);
            // Ownership has moved to `block`; without this the release below would free the data
            // just taken. If no usable value was found, the pointers differ and the block is
            // released.
            if (attachment.block == attachment.properties)
                attachment.properties = nullptr;
        }
    }
    HeapRelease(attachment.properties);
    attachment.properties = nullptr;
    attachment.propertiesLength = 0;

    const CString& pending = attachment.pendingName;
    if (pending.GetLength() == 0)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(pending.GetText());
    // Long names from UTF-16 are already UTF-8; everything else is converted now that the whole
    // stream has been searched for its code page.
    std::string name = attachment.pendingIsUtf8
        ? std::string(pending.GetText(), pending.GetLength())
        : NameFromCodePage(bytes, pending.GetLength(), codePage ? codePage : DefaultCodePage);
    // Cutting comes after conversion, since the limit counts UTF-8 bytes and must not split a
    // character.
    CutAtCharacter(name, MaxNameBytes);
    attachment.name.Set(name.c_str(), uint32_t(name.size()));
    attachment.pendingName.Clear();
}

const char* TnefResultText(int code)
{
    switch (code) {
    case TnefOk:
        return "read cleanly";
    case TnefNoSignature:
        return "not a TNEF stream (shorter than its signature)";
    case TnefBadSignature:
        return "not a TNEF stream";
    case TnefNoKey:
        return "the file ends inside the TNEF header";
    case TnefTooLong:
        return "an attribute is longer than 512 MiB";
    case TnefTruncated:
        return "the file ends inside an attribute";
    case TnefNoMemory:
        return "out of memory";
    case TnefBadLevel:
        return "damaged stream: an attribute has an unknown level";
    case TnefNoAttachment:
        return "damaged stream: attachment data comes before any attachment";
    default:
        return "unknown error";
    }
}

// AT_FDCWD makes a relative path start at the current directory. An attachment that never got data
// passes null with size 0.
bool TnefAttachment::SaveTo(const char* path) const
{
    return WriteRegularFile(AT_FDCWD, path, data, size);
}
