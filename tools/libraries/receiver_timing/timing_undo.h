#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/libraries/receiver_timing/receiver_timing.h"

namespace tools::receiver_timing {

// The received picture (a whole picture file, common::picture::k_file_bytes
// bytes, still shuffled) as it would have been received without `timing`:
// every line moved back by its error, so that pixel x takes what was
// received at x - error. A move by a fraction of a pixel is resampled with
// a Lanczos window of three lobes, past the ends of a line its end pixel
// repeated; a whole-pixel move copies the bytes. The header is copied.
std::vector<std::uint8_t> undo_timing(std::span<const std::uint8_t> received, const ReceiverTiming& timing);

// The same for the one line `line` of `received` (320 bytes), into `undone`.
void undo_line_timing(std::span<const std::uint8_t> line, double error_px, std::span<std::uint8_t> undone);

}  // namespace tools::receiver_timing
