#pragma once

#include "tools/key_recognition/received_lines.h"
#include "tools/picshuffle/shuffle.h"

namespace tools::key_recognition {

// The widest horizontal misalignment, in pixels, between the restored lines
// of neighbouring rows that the measure forgives: twice the largest timing
// shift of a received picture (3 pixels), since after the restore the
// mirrored lines are shifted the other way.
inline constexpr int k_largest_offset = 6;

// How unnatural the picture is that `key` restores from `lines`: the mean
// difference per byte between every restored line and the same plane of
// the next row, each pair taken at its best horizontal alignment. Lower is
// more natural. Reads the lines through the key's indices; copies nothing.
double neighbour_difference(const ReceivedLines& lines, const ShuffleKey& key);

}  // namespace tools::key_recognition
