#include "tnef/tnef_properties.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    while (count--)
        sum += *bytes++;
    return sum;
}
