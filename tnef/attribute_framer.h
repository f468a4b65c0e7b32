#pragma once

#include "tnef/byte_source.h"
#include "tnef/tnef_block.h"

#include <cstddef>
#include <cstdint>

// The layout of a TNEF stream: a signature and a legacy key, then
// attributes back to back, each a level byte, a 32-bit identifier (value
// type above, tag below), a 32-bit length, the data and a 16-bit checksum
// (the sum of the data bytes). The framer is the only code that knows it.

constexpr uint32_t TnefSignature = 0x223E9F78;
// The signature and the legacy key that open every stream.
constexpr std::size_t TnefHeaderSize = 6;
// Attributes longer than this are refused; shorter ones are checked against
// the bytes the file still holds before anything is allocated.
constexpr uint32_t TnefMaxAttributeLength = 512u * 1024 * 1024;

constexpr uint8_t TnefLevelMessage = 1;
constexpr uint8_t TnefLevelAttachment = 2;

// What an attribute's head says.
struct TnefAttributeHead {
    uint8_t level = 0;
    uint16_t type = 0;
    uint16_t tag = 0;
    uint32_t length = 0;
    bool identified = false; // the level, identifier and length were read
};

// Reads a stream's attributes from a byte source one at a time: Next gives
// the head, the data is then read through the calls below (whatever is
// left unread passes, summed, at End), and End reads and checks the
// checksum. The end of the stream is where the bytes end, or where bytes
// follow that cannot begin an attribute (a level that is neither 1 nor 2,
// or a value type no attribute has with a length past the end): such a
// tail is counted, not damage, and a tail of nothing but CR, LF and NUL
// is not even counted. Bytes that only look like an attribute (a type no
// attribute has, wholly inside the stream) are passed by unseen.
class TnefFramer {
public:
    explicit TnefFramer(TnefByteSource& bytes)
        : source(bytes)
    {
    }

    // Reads the signature and the legacy key: TnefOk, or the code of what
    // is missing or wrong.
    int ReadHeader();
    uint16_t LegacyKey() const { return legacyKey; }

    // Reads the next attribute's head. False at the end of the stream or on
    // damage; Result() then says which.
    bool Next();
    const TnefAttributeHead& Head() const { return head; }
    // How the stream ended (TnefOk when cleanly, a tail included), or the
    // damage a data call or End found.
    int Result() const { return result; }
    // Bytes after the last attribute that could not begin one and were left
    // unread (0 when the stream ended cleanly or was damaged).
    uint64_t TrailingBytes() const { return trailingBytes; }

    // The current attribute's data not read yet.
    uint32_t DataLeft() const { return dataLeft; }
    // Each answers TnefOk, or the damage (also kept as Result()).
    int Read(void* to, uint32_t count);
    int Pass(uint32_t count);
    // Passes without summing: the attribute's checksum is then not checked,
    // and a regular file's bytes are not read.
    int Skip(uint32_t count);
    // Hands out up to `most` of the next data bytes where they stand, summed;
    // 0 when none are left or the stream ends (Result() then says so).
    uint32_t Piece(const uint8_t*& at, uint32_t most);
    // The next `count` bytes held: shared from a stream in memory (summed
    // only if `sumShared`, else the checksum is the holder's to check), or
    // read into a block of their own.
    int Hold(uint32_t count, TnefShare& share, bool sumShared);
    // Whether shares cost no copy (the stream is in memory).
    bool Shares() const { return source.CanShare(); }
    // Where the next data byte stands in a regular file read directly.
    uint64_t FileOffset() const { return source.FileOffset(); }

    // Reads the checksum after the data: TnefOk, or the damage.
    int End();
    uint16_t Checksum() const { return checksum; }
    // Whether the checksum matched the data summed (true when the data was
    // held unsummed or skipped).
    bool ChecksumOk() const { return checksumOk; }
    // Whether data was shared unsummed: its holder checks the checksum.
    bool SumDeferred() const { return deferred; }

private:
    int Fail(int code);
    bool EndAtTail(uint64_t startedAt);
    bool PassLookalike(uint64_t startedAt);
    bool TrailingPaddingOnly(uint8_t first);

    TnefByteSource& source;
    TnefAttributeHead head;
    uint16_t legacyKey = 0;
    int result = 0;
    uint64_t trailingBytes = 0;
    uint32_t dataLeft = 0;
    uint32_t sum = 0;
    bool summed = true; // every data byte went into the sum
    bool deferred = false; // some were shared unsummed
    bool checksumOk = true;
    uint16_t checksum = 0;
};

// Whether the bytes begin as a TNEF stream does (an embedded message).
bool IsTnefStream(const uint8_t* data, std::size_t size);
