/*
 * Walks MAPI property blocks held in memory and sums TNEF data bytes. FindTnefProperty goes from
 * tag to tag by the sizes TnefEncodedSize answers, and checks each against the bytes left before
 * it moves. The checksum can be built in pieces, since passing the last result back in continues
 * the same sum.
 */
#include "tnef/tnef_properties.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

uint64_t TnefEncodedSize(const uint8_t* head, uint32_t p, uint32_t limit)
{
    // Fixed sizes count the 4-byte tag: 8 is a tag and 4 bytes of value, 12 a tag and 8, 20 a tag
    // and 16.
    switch (ReadLe16(head)) {
    case 0x0002:
    case 0x0003:
    case 0x0004:
    case 0x000A:
    case 0x000B:
        return 8;
    case 0x0005:
    case 0x0006:
    case 0x0007:
    case 0x0014:
    case 0x0040:
        return 12;
    case 0x0048:
        return 20;
    case PropTypeString8:
    case PropTypeUnicode:
    case PropTypeBinary:
    case PropTypeObject: {
        // Taking all that is left puts the walk exactly at the limit, where it ends.
        if (limit - p < 12)
            return limit - p;
        uint64_t count = ReadLe32(head + 4);
        // Values are padded to 4 bytes, so one of 5 bytes takes 12 + 8 = 20. Even the largest
        // count and length fit in 64 bits.
        uint64_t padded = (uint64_t(ReadLe32(head + 8)) + 3) & ~uint64_t(3);
        return 12 + count * padded;
    }
    default:
        return 0;
    }
}

bool FindTnefProperty(const uint8_t* block, uint32_t limit, uint16_t id, TnefPropertyValue& value)
{
    uint32_t p = 4;
    while (p < limit && limit - p >= 4) {
        if (ReadLe16(block + p + 2) == id) {
            if (limit - p < 12)
                return false;
            uint32_t n = ReadLe32(block + p + 8);
            if (n != 0) {
                if (uint64_t(p) + 12 + n > limit)
                    return false;
                value.type = ReadLe16(block + p);
                value.offset = p + 12;
                value.length = n;
                return true;
            }
        }
        uint64_t size = TnefEncodedSize(block + p, p, limit);
        if (size == 0)
            size = 4;
        // This check also keeps the cast below from losing bits, as the size is now known to fit
        // 32.
        if (size > limit - p)
            return false;
        p += uint32_t(size);
    }
    return false;
}

uint32_t TnefChecksumAdd(uint32_t sum, const uint8_t* bytes, std::size_t count)
{
#ifdef __SSE2__
    // Sixteen bytes at a time: each sum of absolute differences against zero
    // adds eight bytes into a 64-bit lane.
    constexpr std::size_t Width = sizeof(__m128i);
    __m128i lanes = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; count >= Width; count -= Width, bytes += Width) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        lanes = _mm_add_epi64(lanes, _mm_sad_epu8(chunk, zero));
    }
    uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    sum += uint32_t(halves[0] + halves[1]);
#else
    // Eight bytes at a time, in four 16-bit lanes, emptied before they can
    // overflow (two bytes of at most 255 per lane and word).
    constexpr uint64_t AlternateBytes = 0x00FF00FF00FF00FFull;
    // A lane gains at most 510 per word: 128 words reach 65280, which fits 16 bits, while 129
    // could reach 65790.
    constexpr std::size_t WordsPerRound = 128;
    constexpr uint64_t Lane = 0xFFFF;
    while (count >= sizeof(uint64_t)) {
        std::size_t words = count / sizeof(uint64_t);
        if (words > WordsPerRound)
            words = WordsPerRound;
        uint64_t lanes = 0;
        for (std::size_t i = 0; i < words; ++i) {
            uint64_t word;
            std::memcpy(&word, bytes + i * sizeof word, sizeof word);
            lanes += (word & AlternateBytes) + ((word >> 8) & AlternateBytes);
        }
        sum += uint32_t((lanes & Lane) + ((lanes >> 16) & Lane) + ((lanes >> 32) & Lane) + (lanes >> 48));
        bytes += words * sizeof(uint64_t);
        count -= words * sizeof(uint64_t);
    }
#endif
    // Adds the tail too short for a wide step.
    while (count--)
        sum += *bytes++;
    return sum;
}
