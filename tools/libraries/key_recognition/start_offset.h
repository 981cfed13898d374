#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/shuffle_key.h"
#include "tools/libraries/key_recognition/received_lines.h"

// A receiver that starts a picture a few rows late or early (a VIS code
// missed, a picture caught halfway, sync found one line off) saves every
// sent row that many rows lower or higher: in a picture sent in the clear
// it only moves, but in a shuffled one every line then stands where another
// line belongs, and the restore is noise.
namespace tools::key_recognition {

// The widest start offset looked for, in rows either way.
inline constexpr int k_largest_start_offset = 8;

// `received` (a whole picture file) as a receiver that started on time
// would have saved it, from one that started `rows_late` rows late (early
// when negative): image row y held sent row y - rows_late, so stored row r
// takes the received stored row r - rows_late. The rows never received
// (the last ones sent after a late start, the first ones after an early
// one) are zero; the header is copied.
std::vector<std::uint8_t> with_start_undone(std::span<const std::uint8_t> received, int rows_late);

// How many rows late (early when negative) the receiver of `lines` started,
// as `key` tells it: the offset within k_largest_start_offset whose
// restored picture is natural, its neighbouring rows alike, when the
// picture as received is not. 0 when the picture as received is natural
// already (it is first compared with one row either way, which is all a
// picture received on time costs), and when no offset stands out by far.
int find_start_offset(const ReceivedLines& lines, const common::ShuffleKey& key);

// "started 2 rows late", "started 1 row early"; empty for 0.
std::string describe_start(int rows_late);

}  // namespace tools::key_recognition
