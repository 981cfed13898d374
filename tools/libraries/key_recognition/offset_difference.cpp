/*
 * Computes how much two lines differ at their best horizontal alignment, in a plain form and two
 * vector forms that give the same integer for the same bytes. Each form holds the upper line's
 * middle still, slides the lower line's window across the offsets and keeps the smallest sum. A
 * selector at the end returns the form to call, so callers work through a function pointer and
 * figures do not depend on the machine. The 16-byte sum used for profiles has one definition per
 * platform branch.
 */
#include "tools/libraries/key_recognition/offset_difference.h"

#include <algorithm>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tools::key_recognition {

std::uint32_t least_offset_difference_bytewise(const std::uint8_t* upper, const std::uint8_t* lower) {
    std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
    // The windows start at bytes 2 to 14 of `lower`, and the last one ends at byte 317 of a
    // 320-byte line, so no offset reads outside it. If `lower` holds the upper line's bytes moved
    // 2 places on, offset 2 gives a sum of 0.
    for (int offset = -k_largest_offset; offset <= k_largest_offset; ++offset) {
        const std::uint8_t* a = upper + k_margin_bytes;
        const std::uint8_t* b = lower + k_margin_bytes + offset;
        std::uint32_t sum = 0;
        for (std::size_t x = 0; x < k_compared_bytes; ++x) {
            const int difference = int{a[x]} - int{b[x]};
            sum += static_cast<std::uint32_t>(difference < 0 ? -difference : difference);
        }
        best = std::min(best, sum);
    }
    return best;
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// The instruction leaves two sums, one for each 8 bytes, in the low and high 64-bit halves; both
// have to be added for the whole figure.
std::uint32_t total_of(__m128i sums) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
                                      static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums))));
}

}  // namespace

std::uint32_t sum_of_differences_16(const std::uint8_t* a, const std::uint8_t* b) {
    return total_of(_mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))));
}

// The processor's own sum of absolute differences, of 16 bytes at once.
std::uint32_t least_offset_difference_sse2(const std::uint8_t* upper, const std::uint8_t* lower) {
    static_assert(k_compared_bytes % 16 == 0);
    const std::uint8_t* a = upper + k_margin_bytes;
    std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
    for (int offset = -k_largest_offset; offset <= k_largest_offset; ++offset) {
        // This pointer moves a byte at a time, so it is rarely aligned to 16 and the loads below
        // must be the unaligned kind.
        const std::uint8_t* b = lower + k_margin_bytes + offset;
        __m128i sums = _mm_setzero_si128();
        for (std::size_t x = 0; x < k_compared_bytes; x += 16) {
            sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x))));
        }
        best = std::min(best, total_of(sums));
    }
    return best;
}

// The same, 32 bytes at once, and the last 16 as the SSE2 form takes them.
__attribute__((target("avx2"))) std::uint32_t least_offset_difference_avx2(const std::uint8_t* upper,
                                                                          const std::uint8_t* lower) {
    // 304 bytes make nine steps of 32, which is 288, and leave 16 for one narrower step. The
    // assertion stops the build if a changed line width leaves another remainder, which the code
    // below would miss or overrun.
    constexpr std::size_t wide = k_compared_bytes / 32 * 32;
    static_assert(k_compared_bytes - wide == 16);
    const std::uint8_t* a = upper + k_margin_bytes;
    std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
    for (int offset = -k_largest_offset; offset <= k_largest_offset; ++offset) {
        const std::uint8_t* b = lower + k_margin_bytes + offset;
        __m256i sums = _mm256_setzero_si256();
        for (std::size_t x = 0; x < wide; x += 32) {
            sums = _mm256_add_epi64(sums,
                                    _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)),
                                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x))));
        }
        // Folds the four 64-bit sums into two, the shape that the 16-byte step and total_of work
        // on.
        __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        half = _mm_add_epi64(half, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + wide)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + wide))));
        best = std::min(best, total_of(half));
    }
    return best;
}
#else
std::uint32_t sum_of_differences_16(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint32_t sum = 0;
    for (std::size_t x = 0; x < 16; ++x) {
        const int difference = int{a[x]} - int{b[x]};
        sum += static_cast<std::uint32_t>(difference < 0 ? -difference : difference);
    }
    return sum;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
bool avx2_available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

LeastOffsetDifference least_offset_difference() {
#if defined(__x86_64__) && defined(__GNUC__)
    // The AVX2 form may be called only after this check, since a processor without those
    // instructions cannot execute it.
    return avx2_available() ? least_offset_difference_avx2 : least_offset_difference_sse2;
#else
    return least_offset_difference_bytewise;
#endif
}


}  // namespace tools::key_recognition
