#pragma once

#include <cstddef>
#include <string_view>

#include "tools/libraries/picture_io/rgb_image.h"

namespace tools {

// A blocky font of 5 x 7 cells: upper-case letters, digits, blank and
// - : . / < > +. A character it lacks is drawn as a filled box.
inline constexpr std::size_t k_glyph_width = 5;
inline constexpr std::size_t k_glyph_height = 7;

// The width in pixels of `text` at `scale`: every glyph and one blank
// column between neighbours, each cell `scale` pixels wide.
std::size_t text_width(std::string_view text, std::size_t scale);

// Draws `text` with its top-left corner at (x, y), each cell a `scale` x
// `scale` block; only the glyphs' set cells are painted. Pixels outside the
// image are not drawn.
void draw_text(RgbImage& image, std::size_t x, std::size_t y, std::string_view text, std::size_t scale,
               Rgb colour);

}  // namespace tools
