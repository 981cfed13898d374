#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/picture_layout.h"

namespace tools::receiver_timing {

// The pixels [begin, end) of a line that were never received, or received
// ruined; none when begin == end.
struct LostSpan {
    std::uint16_t begin = 0;
    std::uint16_t end = 0;

    bool empty() const { return begin >= end; }
    bool holds(std::size_t x) const { return x >= begin && x < end; }
};

inline constexpr LostSpan k_whole_line{0, static_cast<std::uint16_t>(common::picture::k_line_bytes)};

// What was lost of each line of a restored picture, by restored line index.
using LostLines = std::array<LostSpan, common::picture::k_line_count>;

// Rebuilds what was lost of every line of `restored` (a whole restored
// picture file) from its neighbours: each pixel the mean of the same plane
// in the row above and the row below, plus the detail that the other planes
// of its own row show against their rows above and below, where those are
// intact (a lost line's row keeps two planes of three, as a rule: the
// shuffle scatters the lines of one sent row over the picture). A pixel
// with only one intact neighbour takes that one, with the same detail; a
// pixel with none stays as it is. Returns how many lines were rebuilt, in
// whole or in part.
std::size_t rebuild_lost_lines(std::span<std::uint8_t> restored, const LostLines& lost);

// How many of the last rows sent of `received` (a whole received picture
// file; the last row sent is stored first) never came: a reception cut
// short leaves them as the receiver's empty canvas, every line of them
// flat. Such rows hardly ever end a shuffled picture that came whole, as a
// sent row is three lines from all over the picture; a picture flat all
// over has none.
std::size_t rows_cut_short(std::span<const std::uint8_t> received);

}  // namespace tools::receiver_timing
