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
