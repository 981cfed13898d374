#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int k_glyph_size = 8;

// One character of the VGA 8 x 8 font: a byte per row from the top, bit 7
// the leftmost pixel.
using Glyph = std::array<std::uint8_t, k_glyph_size>;

// The glyph that the VGA shows for a code page 437 character in mode 13h.
const Glyph& vga_font_glyph(std::uint8_t character);

}  // namespace platform
