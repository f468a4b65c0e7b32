#include "tnef/tnef_reader.h"

#include "foundation/heap.h"
#include "tnef/attachment_files.h"
#include "tnef/mapi_properties.h"
#include "tnef/tnef_names.h"
#include "tnef/tnef_properties.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
// The value types of TNEF attributes (the upper half of an identifier) run
// from triples (0) to the last one defined; bytes naming another cannot be
// an attribute.
constexpr uint16_t MaxAttributeType = 0x0009;
// A property list's own fields: its count, a property's tag, a value's length.
constexpr uint32_t ListFieldSize = 4;
constexpr uint32_t NameKindString = 1;
// A consumer's property named by a string longer than this is passed by.
constexpr uint32_t MaxKeptNameLength = 1024;
// Where a property list being filtered stops making sense.
constexpr int ListEnds = -1;

uint32_t Padded(uint32_t length) { return (length + 3) & ~uint32_t(3); }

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

bool TnefAttachment::ChecksumOk() const
{
    if (dataCheckPending) {
        dataMatched = uint16_t(TnefChecksumAdd(0, data.Data(), data.Length())) == dataChecksum;
        dataCheckPending = false;
    }
    return dataMatched && nameMatched;
}

TnefSourceFile::~TnefSourceFile() { ::close(descriptor); }

FileBytes TnefAttachment::Bytes() const
{
    FileBytes bytes = HeldBytes(data.Data(), size);
    if (!bytes.data && file) {
        bytes.fd = file->Descriptor();
        bytes.offset = fileOffset;
    }
    return bytes;
}

bool TnefAttachment::SaveTo(const char* path) const
{
    if (!complete || (size && !Data() && !file)) {
        errno = EIO;
        return false;
    }
    return WriteRegularFile(AT_FDCWD, path, Bytes());
}

int TnefReader::Read(std::FILE* stream, TnefAttachmentList& list)
{
    file = stream;
    readError = 0;
    descriptor = DirectDescriptor();
    bufferPos = bufferEnd = 0;
    sizeKnown = BytesLeftInFile(file, bytesLeft);
    whole = nullptr;
    sourceFile.reset();
    struct stat info;
    if (dataLeftInFile && descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)
        && ::lseek(descriptor, 0, SEEK_CUR) >= 0) {
        int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (own >= 0)
            sourceFile = std::make_shared<TnefSourceFile>(own);
    }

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
    return ReadAttributes(list);
}

int TnefReader::ReadEmbedded(const TnefAttachment& message, TnefAttachmentList& list)
{
    file = nullptr;
    descriptor = -1;
    bufferPos = bufferEnd = 0;
    readError = 0;
    sourceFile.reset();
    if (!message.Data() || message.Size() < sizeof TnefSignature)
        return TnefNoSignature;
    if (ReadLe32(message.Data()) != TnefSignature)
        return TnefBadSignature;
    if (message.Size() < TnefHeaderSize)
        return TnefNoKey;
    // The attachment's block is the stream's: attributes share it from here.
    whole = message.data.RetainedBlock();
    wholeBytes = message.Data() + TnefHeaderSize;
    wholePos = 0;
    wholeEnd = message.Size() - TnefHeaderSize;
    sizeKnown = true;
    bytesLeft = wholeEnd;
    legacyKey = ReadLe16(message.Data() + 4);
    return ReadAttributes(list);
}

// Reads the attributes after the header, to the end of the stream.
int TnefReader::ReadAttributes(TnefAttachmentList& list)
{
    codePage = 0;
    codePageSeen = false;
    trailingBytes = 0;
    uint32_t countBefore = list.Count();
    TnefAttachment* current = nullptr;
    int result;
    for (;;) {
        result = ReadAttribute();
        if (result != TnefAttributeRead)
            break;
        if (attribute.type > MaxAttributeType)
            continue; // bytes that only look like an attribute's head
        if (attribute.level == LevelMessage) {
            // The first code page named counts, wherever it stands.
            if (attribute.tag == TagOemCodepage && attribute.length >= 4 && !codePageSeen) {
                codePage = ReadLe32(attribute.data.Data());
                codePageSeen = true;
            }
            if (messageConsumer && messageUse != TnefAttributeUse::Skip)
                messageConsumer->Take(attribute);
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
    // The attachment a damaged stream broke off lacks one of its own
    // attributes. A message-level attribute failing after it, or the one
    // that would begin the next attachment, took nothing from it.
    bool nextBegun = attribute.identified && attribute.tag == TagAttachRenddata;
    if (current && result != TnefOk && attribute.level == LevelAttachment && !nextBegun)
        current->complete = false;
    Complete(current, list);
    attribute.data.Reset();
    if (whole)
        whole->Release();
    whole = nullptr;
    sourceFile.reset();

    for (TnefAttachment* a = list.At(countBefore + 1); a && countBefore < list.Count(); a = list.Next(a))
        FinishName(*a);
    return result;
}

void TnefReader::Complete(TnefAttachment* attachment, TnefAttachmentList& list)
{
    if (!attachment)
        return;
    FinishData(*attachment);
    // Names that cannot depend on a code page still to come are final now.
    if (codePageSeen || attachment->pendingIsUtf16 || attachment->pendingName.Length() == 0)
        FinishName(*attachment);
    list.Append(attachment);
    if (completionHook)
        completionHook(*attachment);
}

// Reads what follows the header with one read, when its size is known.
bool TnefReader::LoadWholeStream()
{
    if (!sizeKnown || bytesLeft > MaxWholeStream || completionHook || !keepData || sourceFile)
        return true;
    std::size_t size = std::size_t(bytesLeft);
    whole = TnefBlock::Create(size);
    if (!whole)
        return false;
    wholeBytes = whole->Bytes();
    std::size_t buffered = bufferEnd - bufferPos;
    std::memcpy(whole->Bytes(), buffer + bufferPos, buffered);
    wholeEnd = buffered + ReadFromFile(whole->Bytes() + buffered, size - buffered);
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
        std::memcpy(out, wholeBytes + wholePos, count);
        wholePos += count;
        bytesLeft -= count;
        return true;
    }
    std::size_t wanted = count;
    while (count) {
        if (bufferPos == bufferEnd) {
            if (count >= BufferSize) {
                count -= ReadFromFile(out, count);
                break;
            }
            bufferPos = 0;
            bufferEnd = ReadSome(buffer, BufferSize);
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

// Reads what is there, up to `count` bytes, waiting only when nothing is
// (so a pipe's bytes are taken as they come); 0 at the end of the stream or
// on a failure, whose reason is kept.
std::size_t TnefReader::ReadSome(void* to, std::size_t count)
{
    if (descriptor < 0) {
        std::size_t got = std::fread(to, 1, count, file);
        if (got < count && std::ferror(file) && readError == 0)
            readError = errno ? errno : EIO;
        return got;
    }
    for (;;) {
        ssize_t got = ::read(descriptor, to, count);
        if (got >= 0)
            return std::size_t(got);
        if (errno == EINTR)
            continue;
        if (readError == 0)
            readError = errno;
        return 0;
    }
}

// Reads `count` bytes unless the stream ends first; answers how many.
std::size_t TnefReader::ReadFromFile(void* to, std::size_t count)
{
    auto* out = static_cast<uint8_t*>(to);
    std::size_t done = 0;
    while (done < count) {
        std::size_t got = ReadSome(out + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// The file's descriptor, when it may be read directly: it has one, and the
// FILE holds no bytes read ahead of it (its position is the descriptor's,
// or neither can seek).
int TnefReader::DirectDescriptor() const
{
    int fd = fileno(file);
    if (fd < 0)
        return -1;
    long position = std::ftell(file);
    off_t fdPosition = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0 && fdPosition < 0)
        return fd;
    return position == fdPosition ? fd : -1;
}

bool TnefReader::ReadByte(uint8_t& byte) { return ReadBytes(&byte, 1); }

// Makes `share` hold the next `length` bytes, a block of their own, and adds
// them to `sum`.
int TnefReader::ReadData(uint32_t length, TnefShare& share, uint32_t& sum)
{
    if (length == 0)
        return TnefAttributeRead;
    TnefBlock* block = TnefBlock::Create(length);
    if (!block)
        return TnefNoMemory;
    share = TnefShare(block, block->Bytes(), length);
    return ReadInto(block->Bytes(), 0, length, sum);
}

// Reads bytes `done` to `length` of an attribute's data into `to`, adding
// them to `sum`; piece by piece, so each is summed while still in the cache.
int TnefReader::ReadInto(uint8_t* to, uint32_t done, uint32_t length, uint32_t& sum)
{
    while (done < length) {
        uint32_t piece = length - done < BufferSize ? length - done : uint32_t(BufferSize);
        if (!ReadBytes(to + done, piece))
            return TnefTruncated;
        sum = TnefChecksumAdd(sum, to + done, piece);
        done += piece;
    }
    return TnefAttributeRead;
}

// As ReadData for bytes that are a TNEF stream; others only pass through.
int TnefReader::ReadDataIfMessage(uint32_t length, TnefShare& share, uint32_t& sum)
{
    uint8_t head[TnefHeaderSize];
    if (length < TnefHeaderSize)
        return SkipData(length, sum);
    if (!ReadBytes(head, sizeof head))
        return TnefTruncated;
    sum = TnefChecksumAdd(sum, head, sizeof head);
    if (!IsTnefStream(head, sizeof head))
        return SkipData(length - uint32_t(sizeof head), sum);
    TnefBlock* block = TnefBlock::Create(length);
    if (!block)
        return TnefNoMemory;
    std::memcpy(block->Bytes(), head, sizeof head);
    share = TnefShare(block, block->Bytes(), length);
    return ReadInto(block->Bytes(), uint32_t(sizeof head), length, sum);
}

// Passes over the next `length` bytes through the buffer, adding them to `sum`.
int TnefReader::SkipData(uint32_t length, uint32_t& sum)
{
    while (length) {
        if (bufferPos == bufferEnd) {
            bufferPos = 0;
            bufferEnd = ReadSome(buffer, BufferSize);
            if (bufferEnd == 0)
                return TnefTruncated;
        }
        std::size_t take = bufferEnd - bufferPos < length ? bufferEnd - bufferPos : length;
        sum = TnefChecksumAdd(sum, buffer + bufferPos, take);
        bufferPos += take;
        length -= uint32_t(take);
        passedBytes += take;
        if (sizeKnown)
            bytesLeft -= take;
    }
    return TnefAttributeRead;
}

// Makes the window hold the block's bytes [from, to) of the attribute being
// walked; `from` never lies before what the window held last.
int TnefReader::WindowOver(uint32_t from, uint32_t to, uint32_t& sum)
{
    if (from > windowEnd) {
        int skipped = SkipData(from - windowEnd, sum);
        if (skipped != TnefAttributeRead)
            return skipped;
        windowStart = windowEnd = from;
    } else if (from > windowStart) {
        std::memmove(window, window + (from - windowStart), windowEnd - from);
        windowStart = from;
    }
    if (to > windowEnd) {
        uint8_t* at = window + (windowEnd - windowStart);
        if (!ReadBytes(at, to - windowEnd))
            return TnefTruncated;
        sum = TnefChecksumAdd(sum, at, to - windowEnd);
        windowEnd = to;
    }
    return TnefAttributeRead;
}

// The property walks of FindProperties, made over a block of `length` bytes
// as it streams past: the long name's walk (limit length - 16) and the
// data's walk (limit length) visit the same offsets while both go on.
int TnefReader::WalkStreamedProperties(uint32_t length, uint32_t& sum)
{
    finds = TnefPropertyFinds();
    windowStart = windowEnd = 0;
    const uint32_t nameLimit = length - 16;
    bool nameWalk = length > LongNameGuard;
    bool dataWalk = true;
    uint32_t p = 4;
    int result = TnefAttributeRead;
    while (result == TnefAttributeRead) {
        nameWalk = nameWalk && p < nameLimit && nameLimit - p >= 4;
        dataWalk = dataWalk && p < length && length - p >= 4;
        if (!nameWalk && !dataWalk)
            break;
        const uint32_t top = dataWalk ? length : nameLimit;
        const uint32_t headEnd = top - p < 12 ? top : p + 12;
        result = WindowOver(p, headEnd, sum);
        if (result != TnefAttributeRead)
            break;
        uint64_t nameStep = 0;
        uint64_t dataStep = 0;
        if (nameWalk)
            nameWalk = StepStreamedWalk(p, nameLimit, PropLongFilename, nameStep, sum, result);
        if (dataWalk && result == TnefAttributeRead)
            dataWalk = StepStreamedWalk(p, length, PropAttachData, dataStep, sum, result);
        p += uint32_t(dataWalk ? dataStep : nameStep);
    }
    if (result == TnefAttributeRead && windowEnd < length)
        result = SkipData(length - windowEnd, sum);
    return result;
}

// One step of a streamed walk at offset p (its header is in the window):
// notes a find, or answers the step to the next property; false when this
// walk is over.
bool TnefReader::StepStreamedWalk(
    uint32_t p, uint32_t limit, uint16_t id, uint64_t& step, uint32_t& sum, int& result)
{
    const uint8_t* head = window + (p - windowStart);
    if (ReadLe16(head + 2) == id) {
        if (limit - p < 12)
            return false;
        uint32_t n = ReadLe32(head + 8);
        if (n != 0) {
            if (uint64_t(p) + 12 + n > limit)
                return false;
            TnefPropertyValue value { ReadLe16(head), p + 12, n };
            if (id == PropAttachData) {
                finds.hasData = true;
                finds.data = value;
                return false;
            }
            uint32_t kept = n < MaxRawNameBytes ? n : MaxRawNameBytes;
            result = WindowOver(p, p + 12 + kept, sum);
            TnefBlock* copy = result == TnefAttributeRead ? TnefBlock::Create(kept) : nullptr;
            if (copy) {
                std::memcpy(copy->Bytes(), window + (p + 12 - windowStart), kept);
                finds.hasName = true;
                finds.nameType = value.type;
                finds.nameBytes = TnefShare(copy, copy->Bytes(), kept);
            } else if (result == TnefAttributeRead) {
                result = TnefNoMemory;
            }
            return false;
        }
    }
    uint64_t size = TnefEncodedSize(head, p, limit);
    step = size == 0 ? 4 : size;
    return step <= limit - p;
}

// The attributes whose data the reader uses; the others only pass through.
bool TnefReader::IsKept(uint8_t level, uint16_t tag) const
{
    if (level == LevelMessage)
        return tag == TagOemCodepage || messageUse == TnefAttributeUse::Whole;
    return tag == TagAttachTitle || tag == TagAttachment || (tag == TagAttachData && keepData);
}

int TnefReader::ReadAttribute()
{
    attribute.data.Reset();
    attribute.length = 0;
    attribute.tag = 0;
    attribute.type = 0;
    attribute.identified = false;
    attribute.inFile = false;

    attribute.checksumOk = true;
    attribute.checksumPending = false;
    attribute.streamed = false;
    messageUse = TnefAttributeUse::Skip;

    uint8_t level;
    if (!ReadByte(level))
        return TnefOk;
    attribute.level = level;
    if (level != LevelMessage && level != LevelAttachment) {
        uint64_t read = 0;
        return TrailingPaddingOnly(level, read) ? TnefOk : EndAtTail(read);
    }

    uint8_t head[8];
    if (!ReadBytes(head, 8))
        return TnefTruncated;
    uint32_t id = ReadLe32(head);
    attribute.type = uint16_t(id >> 16);
    attribute.tag = uint16_t(id);
    attribute.identified = true;
    uint32_t length = ReadLe32(head + 4);
    const bool pastEnd = length > TnefMaxAttributeLength || (sizeKnown && uint64_t(length) + 2 > bytesLeft);
    // What follows the last attribute and cannot be one (a type no
    // attribute has, a length past the end) is a tail, not damage.
    if (attribute.type > MaxAttributeType && pastEnd)
        return EndAtTail(1 + sizeof head);
    if (length > TnefMaxAttributeLength)
        return TnefTooLong;
    if (pastEnd)
        return TnefTruncated;
    if (level == LevelMessage && messageConsumer && attribute.type <= MaxAttributeType)
        messageUse = messageConsumer->Use(attribute.tag, length);

    uint32_t sum = 0;
    const uint64_t passedBefore = passedBytes;
    int result = ReadAttributeData(length, sum);
    // Only a stream of unknown size finds out here that a tail ran past its end.
    if (result == TnefTruncated && attribute.type > MaxAttributeType)
        return EndAtTail(1 + sizeof head + (passedBytes - passedBefore));
    if (result != TnefAttributeRead)
        return result;
    if (!attribute.streamed && messageUse != TnefAttributeUse::Properties)
        attribute.length = length;
    uint8_t checksum[2];
    for (std::size_t got = 0; got < sizeof checksum; ++got) {
        if (ReadByte(checksum[got]))
            continue;
        if (attribute.type > MaxAttributeType)
            return EndAtTail(1 + sizeof head + length + got);
        return TnefTruncated;
    }
    attribute.checksum = ReadLe16(checksum);
    attribute.checksumOk = attribute.checksumPending || uint16_t(sum) == attribute.checksum;
    return TnefAttributeRead;
}

// Reads, keeps or passes over the data of the attribute whose head was just
// read, adding what passes to `sum`.
int TnefReader::ReadAttributeData(uint32_t length, uint32_t& sum)
{
    const uint8_t level = attribute.level;
    const uint16_t tag = attribute.tag;
    if (attribute.type > MaxAttributeType) {
        // Not an attribute, though the stream holds its length: nothing takes it.
        return PassBytes(length, sum);
    }
    if (messageUse == TnefAttributeUse::Properties)
        return ReadKeptProperties(length, sum);
    if (whole && length) {
        // Shared from the stream read whole: no copy; attachment bytes are
        // summed only when their checksum is asked for.
        whole->Retain();
        attribute.data = TnefShare(whole, wholeBytes + wholePos, length);
        wholePos += length;
        bytesLeft -= length;
        if (level == LevelAttachment && tag == TagAttachData)
            attribute.checksumPending = true;
        else
            sum = TnefChecksumAdd(0, attribute.data.Data(), length);
        return TnefAttributeRead;
    }
    if (!keepData && !keepMessages && level == LevelAttachment && tag == TagAttachment
        && length > streamedBlockLimit) {
        // Only counted, so the block is walked as it streams past. (A message
        // in a block is only found when the block is held.)
        attribute.streamed = true;
        attribute.length = length;
        return WalkStreamedProperties(length, sum);
    }
    if (sourceFile && level == LevelAttachment && tag == TagAttachData) {
        // Left in the file unless it is a message, whose bytes are read in turn.
        attribute.fileOffset = FileOffset();
        int result = ReadDataIfMessage(length, attribute.data, sum);
        attribute.inFile = !attribute.data.Data();
        return result;
    }
    if (IsKept(level, tag))
        return ReadData(length, attribute.data, sum);
    if (keepMessages && level == LevelAttachment && tag == TagAttachData)
        return ReadDataIfMessage(length, attribute.data, sum);
    return SkipData(length, sum);
}

// Where the next byte to be read stands in the source file.
uint64_t TnefReader::FileOffset() const
{
    off_t at = ::lseek(descriptor, 0, SEEK_CUR);
    return at < 0 ? 0 : uint64_t(at) - (bufferEnd - bufferPos);
}

// Passes over bytes of the stream, whole or streamed, adding them to `sum`.
int TnefReader::PassBytes(uint32_t length, uint32_t& sum)
{
    if (!whole)
        return SkipData(length, sum);
    if (length > wholeEnd - wholePos) {
        wholePos = wholeEnd;
        bytesLeft = 0;
        return TnefTruncated;
    }
    sum = TnefChecksumAdd(sum, wholeBytes + wholePos, length);
    wholePos += length;
    bytesLeft -= length;
    return TnefAttributeRead;
}

// The stream ends where bytes that cannot begin an attribute start:
// `alreadyRead` of them are read, the rest are counted and left.
int TnefReader::EndAtTail(uint64_t alreadyRead)
{
    trailingBytes = alreadyRead + CountRest();
    return TnefOk;
}

// How many bytes the stream still holds; a stream of unknown size is read
// to its end to tell.
uint64_t TnefReader::CountRest()
{
    if (sizeKnown) {
        uint64_t rest = bytesLeft;
        bytesLeft = 0;
        wholePos = wholeEnd;
        return rest;
    }
    uint64_t rest = bufferEnd - bufferPos;
    bufferPos = bufferEnd = 0;
    for (;;) {
        std::size_t got = ReadSome(buffer, BufferSize);
        if (got == 0)
            return rest;
        rest += got;
    }
}

// Reads `count` bytes of a property list being filtered, appending them
// to `to`; ListEnds when the attribute holds fewer.
int TnefReader::ReadListField(uint32_t count, uint32_t& left, uint32_t& sum, std::string& to)
{
    if (count > left)
        return ListEnds;
    std::size_t at = to.size();
    to.resize(at + count);
    left -= count;
    return ReadInto(reinterpret_cast<uint8_t*>(to.data() + at), 0, count, sum);
}

// Passes over `count` bytes of a property list being filtered; ListEnds
// when the attribute holds fewer.
int TnefReader::PassListBytes(uint32_t count, uint32_t& left, uint32_t& sum)
{
    if (count > left)
        return ListEnds;
    left -= count;
    return PassBytes(count, sum);
}

// Reads a property list as it streams past and holds only the properties
// the message consumer keeps: the attribute's data becomes a list of them.
// Where the list stops making sense (as a property reader would find), the
// rest of the attribute passes unread by the filter.
int TnefReader::ReadKeptProperties(uint32_t length, uint32_t& sum)
{
    std::string kept(ListFieldSize, '\0');
    uint32_t keptCount = 0;
    uint32_t left = length;
    std::string field;
    auto le32 = [](const std::string& bytes, std::size_t at) {
        return ReadLe32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    };
    int result = ReadListField(ListFieldSize, left, sum, field);
    uint32_t count = result == TnefAttributeRead ? le32(field, 0) : 0;
    for (; result == TnefAttributeRead && count > 0; --count) {
        std::string property;
        TnefPropertyHead head;
        bool tooLongName = false;
        result = ReadListField(ListFieldSize, left, sum, property);
        if (result != TnefAttributeRead)
            break;
        head.type = ReadLe16(reinterpret_cast<const uint8_t*>(property.data()));
        head.id = ReadLe16(reinterpret_cast<const uint8_t*>(property.data()) + 2);
        head.named = head.id >= MapiFirstNamedId;
        if (head.named) {
            result = ReadListField(MapiGuidSize + 2 * ListFieldSize, left, sum, property);
            if (result != TnefAttributeRead)
                break;
            std::memcpy(head.guid, property.data() + ListFieldSize, MapiGuidSize);
            uint32_t kind = le32(property, ListFieldSize + MapiGuidSize);
            uint32_t value = le32(property, 2 * ListFieldSize + MapiGuidSize);
            head.nameIsNumber = kind != NameKindString;
            head.nameNumber = head.nameIsNumber ? value : 0;
            if (kind == NameKindString && value <= left) {
                // A name too long for any property a consumer wants is passed by.
                tooLongName = value > MaxKeptNameLength;
                result = tooLongName ? PassListBytes(Padded(value), left, sum)
                                     : ReadListField(Padded(value), left, sum, property);
            } else if (kind != 0) {
                result = ListEnds;
            }
            if (result != TnefAttributeRead)
                break;
        }
        const uint16_t type = head.type & ~MapiMultiValued;
        const uint32_t fixedSize = MapiFixedValueSize(type);
        const bool variable = MapiIsVariableType(type);
        if (!fixedSize && !variable) {
            result = ListEnds; // a type whose size is unknown ends the walk
            break;
        }
        const bool keep = !tooLongName && messageConsumer->KeepsProperty(head);
        uint32_t values = 1;
        if ((head.type & MapiMultiValued) || variable) {
            result = ReadListField(ListFieldSize, left, sum, property);
            if (result != TnefAttributeRead)
                break;
            values = le32(property, property.size() - ListFieldSize);
        }
        std::size_t firstValue = 0;
        uint32_t firstLength = 0;
        for (uint32_t i = 0; i < values && result == TnefAttributeRead; ++i) {
            uint32_t valueLength = fixedSize;
            if (variable) {
                result = ReadListField(ListFieldSize, left, sum, property);
                if (result != TnefAttributeRead)
                    break;
                valueLength = le32(property, property.size() - ListFieldSize);
            }
            if (valueLength > left) {
                result = ListEnds;
                break;
            }
            // Padding may be missing after the last value of the list.
            const uint32_t padding = Padded(valueLength) - valueLength;
            const uint32_t taken
                = valueLength + (padding < left - valueLength ? padding : left - valueLength);
            if (i == 0) {
                firstValue = property.size();
                firstLength = valueLength;
            }
            result = keep ? ReadListField(taken, left, sum, property) : PassListBytes(taken, left, sum);
        }
        if (result != TnefAttributeRead)
            break;
        if (keep) {
            messageConsumer->PropertyRead(
                head, reinterpret_cast<const uint8_t*>(property.data()) + firstValue, firstLength);
            kept += property;
            ++keptCount;
        }
    }
    if (result == ListEnds || result == TnefAttributeRead)
        result = PassBytes(left, sum);
    if (result != TnefAttributeRead)
        return result;
    for (int i = 0; i < 4; ++i)
        kept[std::size_t(i)] = char(uint8_t(keptCount >> (8 * i)));
    TnefBlock* block = TnefBlock::Create(kept.size());
    if (!block)
        return TnefNoMemory;
    std::memcpy(block->Bytes(), kept.data(), kept.size());
    attribute.data = TnefShare(block, block->Bytes(), uint32_t(kept.size()));
    attribute.length = uint32_t(kept.size());
    return TnefAttributeRead;
}

// Mail programs often append a line end or NULs to a saved stream: a tail
// of nothing but CR, LF and NUL ends the stream cleanly.
// `read` counts the bytes looked at, `first` included.
bool TnefReader::TrailingPaddingOnly(uint8_t first, uint64_t& read)
{
    auto isPadding = [](uint8_t byte) { return byte == 0 || byte == '\r' || byte == '\n'; };
    read = 1;
    if (!isPadding(first))
        return false;
    uint8_t byte;
    while (ReadByte(byte)) {
        ++read;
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
        attachment.file = attribute.inFile ? sourceFile : nullptr;
        attachment.fileOffset = attribute.fileOffset;
        attachment.size = attribute.length;
        attachment.hasAttachData = true;
        attachment.dataMatched = attribute.checksumOk;
        attachment.dataCheckPending = attribute.checksumPending;
        attachment.dataChecksum = attribute.checksum;
        attachment.propertyData.Reset();
        break;
    case TagAttachTitle: {
        const uint8_t* bytes = attribute.data.Data();
        uint32_t length = 0;
        while (length < attribute.length && length < MaxRawNameBytes && bytes[length])
            ++length;
        attachment.pendingName = attribute.data.Slice(0, length);
        attachment.pendingIsUtf16 = false;
        attachment.nameMatched = attribute.checksumOk;
        break;
    }
    case TagAttachment:
        TakeProperties(attachment);
        break;
    default:
        break;
    }
}

// Finds the long file name and the attachment's bytes in a property block
// held whole.
void TnefReader::FindProperties()
{
    finds = TnefPropertyFinds();
    const uint8_t* block = attribute.data.Data();
    uint32_t length = attribute.length;
    TnefPropertyValue value;
    if (length > LongNameGuard && FindTnefProperty(block, length - 16, PropLongFilename, value)) {
        finds.hasName = true;
        finds.nameType = value.type;
        finds.nameBytes = attribute.data.Slice(
            value.offset, value.length < MaxRawNameBytes ? value.length : MaxRawNameBytes);
    }
    if (FindTnefProperty(block, length, PropAttachData, value)) {
        finds.hasData = true;
        finds.data = value;
    }
}

// Takes the long file name, and, when the attachment has no data yet, the
// block's PR_ATTACH_DATA value (the bytes of an object without its 16-byte
// interface id), since its bytes may be a property of the block.
void TnefReader::TakeProperties(TnefAttachment& attachment)
{
    if (!attribute.streamed)
        FindProperties();
    if (finds.hasName) {
        const uint8_t* bytes = finds.nameBytes.Data();
        uint32_t n = finds.nameBytes.Length();
        bool isUtf16 = finds.nameType == PropTypeUnicode;
        // An empty long name would only hide the title.
        bool isEmpty = isUtf16 ? (n < 2 || (bytes[0] == 0 && bytes[1] == 0)) : bytes[0] == 0;
        if (!isEmpty) {
            attachment.pendingName = std::move(finds.nameBytes);
            attachment.pendingIsUtf16 = isUtf16;
            attachment.nameMatched = attribute.checksumOk;
        }
    }
    finds.nameBytes.Reset();
    if (!attachment.hasAttachData)
        TakePropertyData(attachment);
}

void TnefReader::TakePropertyData(TnefAttachment& attachment)
{
    attachment.hasPropertyData = false;
    attachment.propertyData.Reset();
    if (!finds.hasData)
        return;
    TnefPropertyValue value = finds.data;
    if (value.type == PropTypeObject && value.length >= 16) {
        value.offset += 16;
        value.length -= 16;
    } else if (value.type != PropTypeBinary) {
        return;
    }
    attachment.hasPropertyData = true;
    attachment.propertyDataSize = value.length;
    attachment.propertyDataMatched = attribute.checksumOk;
    const uint8_t* bytes = attribute.data.Data() ? attribute.data.Data() + value.offset : nullptr;
    if (keepData || (keepMessages && IsTnefStream(bytes, value.length)))
        attachment.propertyData = attribute.data.Slice(value.offset, value.length);
}

void TnefReader::FinishData(TnefAttachment& attachment)
{
    if (!attachment.hasAttachData && attachment.hasPropertyData) {
        attachment.data = std::move(attachment.propertyData);
        attachment.size = attachment.propertyDataSize;
        attachment.dataMatched = attachment.propertyDataMatched;
    }
    attachment.propertyData.Reset();
}

// Names are converted once the whole stream is read, since the code page
// may be named anywhere in it.
void TnefReader::FinishName(TnefAttachment& attachment)
{
    const TnefShare& pending = attachment.pendingName;
    if (pending.Length() == 0) {
        attachment.nameFinal = true;
        return;
    }
    if (attachment.pendingIsUtf16)
        NameFromUtf16(pending.Data(), pending.Length(), name);
    else
        NameFromCodePage(pending.Data(), pending.Length(), codePage ? codePage : DefaultCodePage, name);
    CutNameKeepingExtension(name, MaxNameBytes);
    attachment.name.Set(name.c_str(), uint32_t(name.size()));
    attachment.pendingName.Reset();
    attachment.nameFinal = true;
}

bool IsTnefStream(const uint8_t* data, std::size_t size)
{
    return data && size >= TnefHeaderSize && ReadLe32(data) == TnefSignature;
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
