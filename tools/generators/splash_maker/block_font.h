#pragma once

#include <array>
#include <string_view>

namespace tools {

// A glyph of the splash picture's own blocky font: 5 columns by 8 rows, row
// 7 for descenders; '#' marks a set cell.
using Glyph = std::array<std::string_view, 8>;

inline constexpr int k_glyph_columns = 5;
inline constexpr int k_glyph_rows = 8;

// The glyph of `c`; a blank glyph for characters the font lacks.
const Glyph& glyph_for(char c);

// Whether cell (column, row) of `c`'s glyph is set; cells outside are clear.
bool glyph_cell(char c, int column, int row);

}  // namespace tools
