#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/picture_layout.h"

namespace tools::receiver_timing {

// Which lines of a restored picture were never received (or received
// ruined), by restored line index.
using LostLines = std::array<bool, common::picture::k_line_count>;

// Rebuilds every lost line of `restored` (a whole restored picture file)
// from its neighbours: each pixel the mean of the same plane in the row
// above and the row below, plus the detail that the other planes of its
// own row show against their rows above and below, where those are intact
// (a lost line's row keeps two planes of three, as a rule: the shuffle
// scatters the lines of one sent row over the picture). A line with only
// one intact neighbour takes that one, with the same detail; a line with
// none stays as it is. Returns how many lines were rebuilt.
std::size_t rebuild_lost_lines(std::span<std::uint8_t> restored, const LostLines& lost);

}  // namespace tools::receiver_timing
