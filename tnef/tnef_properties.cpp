#include "tnef/tnef_properties.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TNEF_CHECKSUM_AVX2 1
#endif

#ifdef TNEF_CHECKSUM_AVX2
namespace {

// Sixty-four bytes a step where the processor has AVX2: as below, in two
// chains of four lanes, so neither waits on the other.
__attribute__((target("avx2"))) uint64_t WideSum(const uint8_t*& bytes, std::size_t& count)
{
    constexpr std::size_t Step = 2 * sizeof(__m256i);
    const __m256i zero = _mm256_setzero_si256();
    __m256i first = _mm256_setzero_si256();
    __m256i second = _mm256_setzero_si256();
    for (; count >= Step; count -= Step, bytes += Step) {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + sizeof(__m256i)));
        first = _mm256_add_epi64(first, _mm256_sad_epu8(low, zero));
        second = _mm256_add_epi64(second, _mm256_sad_epu8(high, zero));
    }
    uint64_t lanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi64(first, second));
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// Asked before main runs, when the processor's features must be read first.
const bool HasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

} // namespace
#endif

uint32_t TnefChecksumAdd(uint32_t sum, const uint8_t* bytes, std::size_t count)
{
#ifdef TNEF_CHECKSUM_AVX2
    if (HasAvx2)
        sum += uint32_t(WideSum(bytes, count));
#endif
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
