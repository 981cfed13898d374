#pragma once

#include <cstddef>

// The layout of a picture as the restorer and the tools treat it: an 18-byte
// header, then 256 rows of 320 pixels of 3 bytes. Line n = 3 * r + p is plane
// p (byte p of every pixel) of the r-th row stored, 320 bytes.
namespace common::picture {

inline constexpr std::size_t k_header_bytes = 18;
inline constexpr std::size_t k_width = 320;
inline constexpr std::size_t k_height = 256;
inline constexpr std::size_t k_pixel_bytes = 3;
inline constexpr std::size_t k_row_bytes = k_width * k_pixel_bytes;                   // 960
inline constexpr std::size_t k_line_bytes = k_width;                                  // 320
inline constexpr std::size_t k_line_count = k_height * k_pixel_bytes;                 // 768
inline constexpr std::size_t k_file_bytes = k_header_bytes + k_height * k_row_bytes;  // 245,778

// Offset in the picture file of byte x of line n.
constexpr std::size_t line_byte_offset(std::size_t line, std::size_t x) {
    return k_header_bytes + (line / k_pixel_bytes) * k_row_bytes + x * k_pixel_bytes + line % k_pixel_bytes;
}

}  // namespace common::picture
