#pragma once

#include "tools/libraries/key_recognition/received_lines.h"
#include "common/shuffle_key.h"

namespace tools::key_recognition {

// The widest horizontal misalignment, in pixels, between the restored lines
// of neighbouring rows that the measure forgives: twice the largest timing
// shift of a received picture (3 pixels), since after the restore the
// mirrored lines are shifted the other way.
inline constexpr int k_largest_offset = 6;

// How unnatural the picture is that `key` restores from `lines`: the mean
// difference per byte between every restored line and the same plane of
// the next row, each pair taken at its best horizontal alignment within
// k_largest_offset pixels, leaving out a pair of a flat line and one that is
// not (ReceivedLines::is_flat). Lower is more natural. Reads the lines through
// the key's indices; copies nothing.
//
// Why this measure. In a photograph the same plane of neighbouring rows is
// nearly the same line: it differs by a few levels. A wrong key puts
// unrelated lines side by side (another row, two times in three another
// plane), which differ by tens of levels, so the right key's figure stands
// far below every wrong key's. What the air does is met as follows:
// - Noise: absolute differences, not squares. Noise adds nearly the same
//   amount to every key's figure (two noisy lines differ by about 1.13 sigma
//   a byte however alike they were), so the figures move together and their
//   order stays; squares would let a few edges and JPEG's block borders
//   outweigh the hundreds of ordinary pairs.
// - Timing shift and slant: a shift of s pixels moves every received line by
//   s; after the restore an unmirrored line is moved by +s and a mirrored one
//   by -s, so two neighbours are apart by 0 or 2s, and by a little more or
//   less when the shift changes down the picture (slant). Each pair is
//   therefore taken at the offset that fits it best. For a wrong key this
//   lowers every figure a little, alike; the gap stays wide.
// - The ends of a line, where a shift brings in black, are left out: only
//   the middle 304 bytes are compared, at every offset, so that every offset
//   counts the same number of bytes.
// - JPEG: its 4:2:0 chroma subsampling mixes each received line into its
//   neighbours' (other rows and planes, which the restore scatters); this is
//   noise of another kind, met the same way.
// - A signal lost before the picture's end: the receiver saves the rest as
//   its empty canvas, flat rows. Such a line beside a picture line differs
//   by the picture line's brightness whatever the key, and how many such
//   pairs a key forms varies from key to key, which would drown the
//   difference that matters. So a pair of a flat line and one that is not
//   is left out, and the figure is the mean over the pairs that count
//   (two flat lines still count: a picture of flat colours has its key too).
// The figure alone says little: what is natural depends on the picture (a
// foggy sea and a forest differ tenfold), so the recogniser judges a key's
// figure against the figures of keys known to be wrong.
double neighbour_difference(const ReceivedLines& lines, const common::ShuffleKey& key);

// An estimate of the same measure at a small fraction of its cost: the mean
// difference between the profiles (ReceivedLines::profile) of every pair
// of restored lines that counts, at one alignment. A run's mean is much the
// same a few pixels either way and through noise, while unrelated lines
// differ by tens of levels in it as in their bytes: it tells the few keys
// worth measuring in full from the many that restore nonsense.
double profile_difference(const ReceivedLines& lines, const common::ShuffleKey& key);

// The same measure of the picture received `rows_late` rows late (see
// start_offset.h): every line taken from the row that many rows above
// (below when negative) where it was received, and over the pairs of two
// lines that are not flat only (a row never received, or an empty canvas,
// says nothing of where the rows belong). Only every `pair_step`-th pair is
// looked at, for a figure at a fraction of the cost; `pairs` says how many
// counted.
struct ShiftedFigure {
    double figure = 0;
    std::size_t pairs = 0;
};
ShiftedFigure neighbour_difference(const ReceivedLines& lines, const common::ShuffleKey& key, int rows_late,
                                   std::size_t pair_step);

}  // namespace tools::key_recognition
