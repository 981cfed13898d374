#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tools {

// How a glyph found under another character is turned into the wanted one.
enum class GlyphTransform { none, mirrored };

// One character a console font may hold a glyph for.
struct GlyphSource {
    char32_t code_point;
    GlyphTransform transform = GlyphTransform::none;
};

// For each code page 437 byte, the Unicode characters whose glyph shows it,
// best first: the character itself, then what stands in for it when a font
// lacks it.
const std::array<std::vector<GlyphSource>, 256>& cp437_glyph_sources();

}  // namespace tools
