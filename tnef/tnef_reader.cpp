#include "tnef/tnef_reader.h"

#include "tnef/attachment_files.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"
#include "foundation/heap.h"

#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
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
// Larger streams are read attribute by attribute.
constexpr uint64_t MaxWholeStream = 1024u * 1024 * 1024;

// How many bytes the file holds after its current position, where that can
// be known without reading (regular files, memory streams); pipes cannot.
bool BytesLeftInFile(std::FILE* file, uint64_t& left)
{
    long here = std::ftell(file);
    if (here < 0)
        return false;
    struct stat info;
    int fd = fileno(file);
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        left = info.st_size > here ? uint64_t(info.st_size - here) : 0;
        return true;
    }
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here)
        return false;
    left = uint64_t(end - here);
    return true;
}

} // namespace

TnefBlock* TnefBlock::Create(std::size_t size)
{
    void* area = HeapAllocate(sizeof(TnefBlock) + size);
    return area ? new (area) TnefBlock : nullptr;
}

void TnefBlock::Release()
{
    if (--references == 0) {
        this->~TnefBlock();
        HeapRelease(this);
    }
}

TnefShare::TnefShare(TnefBlock* sharedBlock, const uint8_t* bytes, uint32_t byteCount)
    : block(sharedBlock)
    , data(bytes)
    , length(byteCount)
{
}

TnefShare::TnefShare(TnefShare&& other) noexcept
    : block(other.block)
    , data(other.data)
    , length(other.length)
{
    other.block = nullptr;
    other.data = nullptr;
    other.length = 0;
}

TnefShare& TnefShare::operator=(TnefShare&& other) noexcept
{
    if (this != &other) {
        Reset();
        std::swap(block, other.block);
        std::swap(data, other.data);
        std::swap(length, other.length);
    }
    return *this;
}

void TnefShare::Reset()
{
    if (block)
        block->Release();
    block = nullptr;
    data = nullptr;
    length = 0;
}

TnefShare TnefShare::Slice(uint32_t offset, uint32_t sliceLength) const
{
    if (!block || offset > length || sliceLength > length - offset)
        return {};
    block->Retain();
    return TnefShare(block, data + offset, sliceLength);
}

bool TnefAttachment::SaveTo(const char* path) const
{
    return WriteRegularFile(AT_FDCWD, path, Data(), Size());
}

int TnefReader::Read(std::FILE* stream, TnefAttachmentList& list)
{
    file = stream;
    bufferPos = bufferEnd = 0;
    sizeKnown = BytesLeftInFile(file, bytesLeft);
    codePage = 0;

    uint8_t header[4];
    if (!ReadBytes(header, 4))
        return TnefNoSignature;
    if (ReadLe32(header) != TnefSignature)
        return TnefBadSignature;
    if (!ReadBytes(header, 2))
        return TnefNoKey;
    legacyKey = ReadLe16(header);
    if (!LoadWholeStream())
        return TnefNoMemory;

    uint32_t countBefore = list.Count();
    TnefAttachment* current = nullptr;
    int result;
    for (;;) {
        result = ReadAttribute();
        if (result != TnefAttributeRead)
            break;
        if (attribute.level == LevelMessage) {
            if (attribute.tag == TagOemCodepage && attribute.length >= 4)
                codePage = ReadLe32(attribute.data.Data());
            continue;
        }
        if (attribute.tag == TagAttachRenddata) {
            Complete(current, list);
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
    Complete(current, list);
    attribute.data.Reset();
    if (whole)
        whole->Release();
    whole = nullptr;

    for (TnefAttachment* a = list.At(countBefore + 1); a && countBefore < list.Count(); a = list.Next(a))
        FinishName(*a);
    return result;
}

void TnefReader::Complete(TnefAttachment* attachment, TnefAttachmentList& list)
{
    if (!attachment)
        return;
    FinishData(*attachment);
    list.Append(attachment);
    if (completionHook)
        completionHook(*attachment);
}

// Reads what follows the header with one read, when its size is known.
bool TnefReader::LoadWholeStream()
{
    whole = nullptr;
    if (!sizeKnown || bytesLeft > MaxWholeStream || completionHook)
        return true;
    std::size_t size = std::size_t(bytesLeft);
    whole = TnefBlock::Create(size);
    if (!whole)
        return false;
    std::size_t buffered = bufferEnd - bufferPos;
    std::memcpy(whole->Bytes(), buffer + bufferPos, buffered);
    wholeEnd = buffered + std::fread(whole->Bytes() + buffered, 1, size - buffered, file);
    wholePos = 0;
    bufferPos = bufferEnd = 0;
    bytesLeft = wholeEnd;
    return true;
}

bool TnefReader::ReadBytes(void* to, std::size_t count)
{
    auto* out = static_cast<uint8_t*>(to);
    if (whole) {
        if (count > wholeEnd - wholePos)
            return false;
        std::memcpy(out, whole->Bytes() + wholePos, count);
        wholePos += count;
        bytesLeft -= count;
        return true;
    }
    std::size_t wanted = count;
    while (count) {
        if (bufferPos == bufferEnd) {
            if (count >= BufferSize) {
                count -= std::fread(out, 1, count, file);
                break;
            }
            bufferPos = 0;
            bufferEnd = std::fread(buffer, 1, BufferSize, file);
            if (bufferEnd == 0)
                break;
        }
        std::size_t take = bufferEnd - bufferPos < count ? bufferEnd - bufferPos : count;
        std::memcpy(out, buffer + bufferPos, take);
        bufferPos += take;
        out += take;
        count -= take;
    }
    if (sizeKnown)
        bytesLeft -= wanted - count;
    return count == 0;
}

bool TnefReader::ReadByte(uint8_t& byte)
{
    return ReadBytes(&byte, 1);
}

// Makes `share` hold the next `length` bytes: a part of the whole stream,
// or a block of their own.
int TnefReader::ReadData(uint32_t length, TnefShare& share)
{
    if (length == 0)
        return TnefAttributeRead;
    if (whole) {
        whole->Retain();
        share = TnefShare(whole, whole->Bytes() + wholePos, length);
        wholePos += length;
        bytesLeft -= length;
        return TnefAttributeRead;
    }
    TnefBlock* block = TnefBlock::Create(length);
    if (!block)
        return TnefNoMemory;
    share = TnefShare(block, block->Bytes(), length);
    return ReadBytes(block->Bytes(), length) ? TnefAttributeRead : TnefTruncated;
}

int TnefReader::ReadAttribute()
{
    attribute.data.Reset();
    attribute.length = 0;

    uint8_t level;
    if (!ReadByte(level))
        return TnefOk;
    if (level != LevelMessage && level != LevelAttachment)
        return TrailingPaddingOnly(level) ? TnefOk : TnefBadLevel;
    attribute.level = level;

    uint8_t head[8];
    if (!ReadBytes(head, 8))
        return TnefTruncated;
    uint32_t id = ReadLe32(head);
    attribute.type = uint16_t(id >> 16);
    attribute.tag = uint16_t(id);
    uint32_t length = ReadLe32(head + 4);
    if (length > TnefMaxAttributeLength)
        return TnefTooLong;
    if (sizeKnown && uint64_t(length) + 2 > bytesLeft)
        return TnefTruncated;

    int result = ReadData(length, attribute.data);
    if (result != TnefAttributeRead)
        return result;
    attribute.length = length;
    uint8_t checksum[2];
    if (!ReadBytes(checksum, 2))
        return TnefTruncated;
    attribute.checksum = ReadLe16(checksum);
    return TnefAttributeRead;
}

// Mail programs often append a line end or NULs to a saved stream: a tail
// of nothing but CR, LF and NUL ends the stream cleanly.
bool TnefReader::TrailingPaddingOnly(uint8_t first)
{
    auto isPadding = [](uint8_t byte) { return byte == 0 || byte == '\r' || byte == '\n'; };
    if (!isPadding(first))
        return false;
    uint8_t byte;
    while (ReadByte(byte)) {
        if (!isPadding(byte))
            return false;
    }
    return true;
}

void TnefReader::ApplyAttribute(TnefAttachment& attachment)
{
    switch (attribute.tag) {
    case TagAttachData:
        attachment.data = std::move(attribute.data);
        attachment.hasAttachData = true;
        attachment.properties.Reset();
        break;
    case TagAttachTitle: {
        const uint8_t* bytes = attribute.data.Data();
        uint32_t length = 0;
        while (length < attribute.length && length < MaxRawNameBytes && bytes[length])
            ++length;
        attachment.pendingName = attribute.data.Slice(0, length);
        attachment.pendingIsUtf16 = false;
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
    const uint8_t* block = attribute.data.Data();
    uint32_t length = attribute.length;
    TnefPropertyValue value;
    if (length > LongNameGuard && FindTnefProperty(block, length - 16, PropLongFilename, value)) {
        const uint8_t* bytes = block + value.offset;
        uint32_t n = value.length < MaxRawNameBytes ? value.length : MaxRawNameBytes;
        bool isUtf16 = value.type == PropTypeUnicode;
        // An empty long name would only hide the title.
        bool isEmpty = isUtf16 ? (n < 2 || (bytes[0] == 0 && bytes[1] == 0)) : bytes[0] == 0;
        if (!isEmpty) {
            attachment.pendingName = attribute.data.Slice(value.offset, n);
            attachment.pendingIsUtf16 = isUtf16;
        }
    }
    if (!attachment.hasAttachData)
        attachment.properties = std::move(attribute.data);
}

void TnefReader::FinishData(TnefAttachment& attachment)
{
    const TnefShare& properties = attachment.properties;
    TnefPropertyValue value;
    if (!attachment.hasAttachData && properties.Data()
        && FindTnefProperty(properties.Data(), properties.Length(), PropAttachData, value)) {
        if (value.type == PropTypeBinary)
            attachment.data = properties.Slice(value.offset, value.length);
        else if (value.type == PropTypeObject && value.length >= 16)
            attachment.data = properties.Slice(value.offset + 16, value.length - 16);
    }
    attachment.properties.Reset();
}

// Names are converted once the whole stream is read, since the code page
// may be named anywhere in it.
void TnefReader::FinishName(TnefAttachment& attachment)
{
    const TnefShare& pending = attachment.pendingName;
    if (pending.Length() == 0)
        return;
    if (attachment.pendingIsUtf16)
        NameFromUtf16(pending.Data(), pending.Length(), name);
    else
        NameFromCodePage(pending.Data(), pending.Length(), codePage ? codePage : DefaultCodePage, name);
    CutAtCharacter(name, MaxNameBytes);
    attachment.name.Set(name.c_str(), uint32_t(name.size()));
    attachment.pendingName.Reset();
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
