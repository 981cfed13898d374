#include "platform/video/vga_font.h"

namespace platform {

// Converted from the console font when the program is built.
extern const std::array<Glyph, 256> k_vga_font_glyphs;

const Glyph& vga_font_glyph(std::uint8_t character) {
    return k_vga_font_glyphs[character];
}

}  // namespace platform
