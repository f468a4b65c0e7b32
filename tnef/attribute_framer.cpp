#include "tnef/attribute_framer.h"

#include "tnef/tnef_properties.h"
#include "tnef/tnef_reader.h"

#include <cstring>

namespace {

// The value types of TNEF attributes (the upper half of an identifier) run
// from triples (0) to the last one defined; bytes naming another cannot be
// an attribute.
constexpr uint16_t MaxAttributeType = 0x0009;
constexpr std::size_t IdentifierAndLength = 8;
constexpr std::size_t ChecksumSize = 2;
// Held data is read and summed in pieces of this size, each while it is
// still in the cache.
constexpr uint32_t SumPiece = 128 * 1024;

} // namespace

int TnefFramer::ReadHeader()
{
    result = TnefOk;
    trailingBytes = 0;
    uint8_t bytes[TnefHeaderSize];
    if (!source.Read(bytes, 4))
        return TnefNoSignature;
    if (ReadLe32(bytes) != TnefSignature)
        return TnefBadSignature;
    if (!source.Read(bytes + 4, 2))
        return TnefNoKey;
    legacyKey = ReadLe16(bytes + 4);
    return TnefOk;
}

int TnefFramer::Fail(int code)
{
    result = code;
    dataLeft = 0;
    return code;
}

// The stream ends where bytes that cannot begin an attribute start, at
// `startedAt`: those read are counted with the rest, which is left.
bool TnefFramer::EndAtTail(uint64_t startedAt)
{
    const uint64_t read = source.Consumed() - startedAt;
    trailingBytes = read + source.CountRest();
    result = TnefOk;
    return false;
}

// Mail programs often append a line end or NULs to a saved stream: a tail
// of nothing but CR, LF and NUL ends the stream cleanly.
bool TnefFramer::TrailingPaddingOnly(uint8_t first)
{
    auto isPadding = [](uint8_t byte) { return byte == 0 || byte == '\r' || byte == '\n'; };
    if (!isPadding(first))
        return false;
    uint8_t byte;
    while (source.ReadByte(byte)) {
        if (!isPadding(byte))
            return false;
    }
    return true;
}

// Passes the data and checksum of bytes that look like an attribute of a
// type none has; false when they run past the end (a tail, then).
bool TnefFramer::PassLookalike(uint64_t startedAt)
{
    uint32_t ignored = 0;
    uint8_t bytes[ChecksumSize];
    if (!source.Pass(head.length, &ignored) || !source.Read(bytes, ChecksumSize))
        return EndAtTail(startedAt);
    return true;
}

bool TnefFramer::Next()
{
    for (;;) {
        head = TnefAttributeHead();
        dataLeft = 0;
        sum = 0;
        summed = true;
        deferred = false;
        checksumOk = true;
        result = TnefOk;
        const uint64_t startedAt = source.Consumed();
        uint8_t level;
        if (!source.ReadByte(level))
            return false;
        head.level = level;
        if (level != TnefLevelMessage && level != TnefLevelAttachment)
            return TrailingPaddingOnly(level) ? false : EndAtTail(startedAt);
        uint8_t bytes[IdentifierAndLength];
        if (!source.Read(bytes, sizeof bytes))
            return Fail(TnefTruncated), false;
        const uint32_t id = ReadLe32(bytes);
        head.type = uint16_t(id >> 16);
        head.tag = uint16_t(id);
        head.length = ReadLe32(bytes + 4);
        head.identified = true;
        const bool lookalike = head.type > MaxAttributeType;
        const bool pastEnd = head.length > TnefMaxAttributeLength
            || (source.SizeKnown() && uint64_t(head.length) + ChecksumSize > source.Left());
        // What follows the last attribute and cannot be one (a type no
        // attribute has, a length past the end) is a tail, not damage.
        if (lookalike && pastEnd)
            return EndAtTail(startedAt);
        if (head.length > TnefMaxAttributeLength)
            return Fail(TnefTooLong), false;
        if (pastEnd)
            return Fail(TnefTruncated), false;
        if (!lookalike) {
            dataLeft = head.length;
            return true;
        }
        // Only a stream of unknown size finds out here that a tail ran past its end.
        if (!PassLookalike(startedAt))
            return false;
    }
}

int TnefFramer::Read(void* to, uint32_t count)
{
    if (count > dataLeft)
        return Fail(TnefTruncated);
    auto* out = static_cast<uint8_t*>(to);
    for (uint32_t done = 0; done < count;) {
        const uint32_t piece = count - done < SumPiece ? count - done : SumPiece;
        if (!source.Read(out + done, piece))
            return Fail(TnefTruncated);
        sum = TnefChecksumAdd(sum, out + done, piece);
        done += piece;
        dataLeft -= piece;
    }
    return TnefOk;
}

int TnefFramer::Pass(uint32_t count)
{
    if (count > dataLeft || !source.Pass(count, &sum))
        return Fail(TnefTruncated);
    dataLeft -= count;
    return TnefOk;
}

int TnefFramer::Skip(uint32_t count)
{
    if (count > dataLeft || !source.Pass(count, nullptr))
        return Fail(TnefTruncated);
    dataLeft -= count;
    summed = false;
    return TnefOk;
}

uint32_t TnefFramer::Piece(const uint8_t*& at, uint32_t most)
{
    if (most > dataLeft)
        most = dataLeft;
    if (most == 0)
        return 0;
    const uint32_t got = uint32_t(source.Piece(at, most));
    if (got == 0) {
        Fail(TnefTruncated);
        return 0;
    }
    sum = TnefChecksumAdd(sum, at, got);
    dataLeft -= got;
    return got;
}

int TnefFramer::Hold(uint32_t count, TnefShare& share, bool sumShared)
{
    if (count > dataLeft)
        return Fail(TnefTruncated);
    if (count == 0)
        return TnefOk;
    if (source.CanShare()) {
        share = source.Share(count);
        dataLeft -= count;
        if (sumShared)
            sum = TnefChecksumAdd(sum, share.Data(), count);
        else
            summed = false;
        deferred = deferred || !sumShared;
        return TnefOk;
    }
    TnefBlock* block = TnefBlock::Create(count);
    if (!block)
        return Fail(TnefNoMemory);
    share = TnefShare(block, block->Bytes(), count);
    return Read(block->Bytes(), count);
}

int TnefFramer::End()
{
    if (result != TnefOk)
        return result;
    if (dataLeft && Pass(dataLeft) != TnefOk)
        return result;
    uint8_t bytes[ChecksumSize];
    if (!source.Read(bytes, sizeof bytes))
        return Fail(TnefTruncated);
    checksum = ReadLe16(bytes);
    checksumOk = !summed || uint16_t(sum) == checksum;
    return TnefOk;
}

bool IsTnefStream(const uint8_t* data, std::size_t size)
{
    return data && size >= TnefHeaderSize && ReadLe32(data) == TnefSignature;
}
