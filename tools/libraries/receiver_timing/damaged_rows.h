#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/shuffle_key.h"
#include "tools/libraries/receiver_timing/lost_lines.h"

namespace tools::receiver_timing {

// Sent rows that came through the air ruined, as a restored picture's own
// structure shows them. A fade (the signal under the noise for a second or
// two, a burst of interference) ruins a run of consecutive sent rows over
// their whole width; a stamp that an SSTV program draws on the picture it
// sends (a callsign, a date) ruins the same span of columns of a few
// consecutive rows. Sent in the clear, such rows are lost for good; sent
// shuffled, their lines land scattered over the restored picture, each
// between intact neighbours, where it stands out: its pixels far from the
// mean of the rows above and below, in all three of its row's lines at
// once, and in sent rows that follow each other, a structure that no
// natural picture has after the shuffle: an edge of the picture (a line of
// text, a border) shows in every plane of its restored row, while the
// lines of one sent row land in three unrelated rows.
struct DamagedRows {
    LostLines lost{};           // the spans of restored lines to rebuild
    std::size_t rows_rebuilt = 0;  // sent rows in runs short enough to rebuild
    std::size_t rows_lost = 0;     // sent rows in longer runs, left as received
};

// The longest run of consecutive damaged sent rows that is rebuilt; a
// longer loss (a reception cut short) is left as it came.
inline constexpr std::size_t k_longest_rebuilt_run = 8;

// Finds the damaged sent rows of `restored` (a whole picture file restored
// with `key` from what was received). Looks at blocks of 32 pixels: for
// each restored line, how much of its detail (what it holds beyond the
// mean of its restored neighbours) no other plane of its row shows; for
// each sent row, the least of that over its three lines, against the same
// figure of every other sent row in that block. A row stands out when it
// lies far beyond their spread, and 12 levels a pixel or more. A run of three or more such
// rows in the order sent (a second and a half of a fade in Martin 1) is
// damage; its span of columns is every block between the first and the
// last that stands out in the run.
// The stored rows [0, rows_known_lost) (the last ones sent, known lost
// already) are left out.
DamagedRows find_damaged_rows(std::span<const std::uint8_t> restored, const common::ShuffleKey& key,
                              std::size_t rows_known_lost = 0);

}  // namespace tools::receiver_timing
