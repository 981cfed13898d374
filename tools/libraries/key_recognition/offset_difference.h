#pragma once

#include <cstddef>
#include <cstdint>

#include "common/picture_layout.h"
#include "tools/libraries/key_recognition/naturalness.h"

namespace tools::key_recognition {

// The middle of a line that two neighbours are compared over, kept 8 bytes
// from either end so that every offset stays inside the line; 304 bytes, a
// multiple of the vector width.
inline constexpr std::size_t k_margin_bytes = 8;
inline constexpr std::size_t k_compared_bytes = common::picture::k_line_bytes - 2 * k_margin_bytes;
static_assert(k_margin_bytes >= k_largest_offset);

// The least, over every offset from -k_largest_offset to k_largest_offset,
// of the sum of absolute differences between byte x of `upper` and byte
// x + offset of `lower`, over the middle of the line. Both point at the
// start of a whole line.
using LeastOffsetDifference = std::uint32_t (*)(const std::uint8_t* upper, const std::uint8_t* lower);

// The same figure three ways: a byte at a time, 16 bytes a step (SSE2,
// which every x86-64 has), 32 (AVX2). The wider two exist on x86-64 alone.
std::uint32_t least_offset_difference_bytewise(const std::uint8_t* upper, const std::uint8_t* lower);
#if defined(__x86_64__) && defined(__GNUC__)
std::uint32_t least_offset_difference_sse2(const std::uint8_t* upper, const std::uint8_t* lower);
std::uint32_t least_offset_difference_avx2(const std::uint8_t* upper, const std::uint8_t* lower);
// Whether this processor runs the AVX2 form.
bool avx2_available();
#endif

// The sum of absolute differences of the 16 bytes at `a` and at `b`: one
// instruction on x86-64.
std::uint32_t sum_of_differences_16(const std::uint8_t* a, const std::uint8_t* b);

// The widest form this processor runs, chosen once.
LeastOffsetDifference least_offset_difference();

}  // namespace tools::key_recognition
