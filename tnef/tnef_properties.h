#pragma once

#include <cstddef>
#include <cstdint>

inline uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

inline uint32_t ReadLe32(const uint8_t* p)
{
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Adds `count` bytes to a running TNEF checksum (the sum of an attribute's
// data bytes; its low 16 bits are the checksum).
uint32_t TnefChecksumAdd(uint32_t sum, const uint8_t* bytes, std::size_t count);

// A value found in a MAPI property block (the data of an attAttachment
// attribute): its type and where its bytes lie in the block.
struct TnefPropertyValue {
    uint16_t type = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

constexpr uint16_t PropLongFilename = 0x3707;
constexpr uint16_t PropAttachData = 0x3701;

constexpr uint16_t PropTypeString8 = 0x001E;
constexpr uint16_t PropTypeUnicode = 0x001F;
constexpr uint16_t PropTypeBinary = 0x0102;
constexpr uint16_t PropTypeObject = 0x000D;

// Bytes the property whose tag is at `head` (offset p of a walk bounded by
// `limit`) takes, tag included; 0 for a type whose size is not known (a walk
// then steps by 4). Reads the count and length after the tag only when 12
// bytes remain before the limit.
uint64_t TnefEncodedSize(const uint8_t* head, uint32_t p, uint32_t limit);

// Walks the properties from offset 4 up to `limit` and answers the first
// non-empty value of property `id` that lies wholly before the limit. A value
// of that id that would run past the limit ends the search unfound.
bool FindTnefProperty(const uint8_t* block, uint32_t limit, uint16_t id, TnefPropertyValue& value);
