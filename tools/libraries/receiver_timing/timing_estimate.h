#pragma once

#include <cstdint>
#include <span>

#include "common/shuffle_key.h"
#include "tools/libraries/receiver_timing/receiver_timing.h"

namespace tools::receiver_timing {

// The timing error of the receiver that received `received` (a whole
// shuffled picture file), judged from the picture that `key` restores from
// it: zero unless undoing the error found makes the restored picture's
// neighbouring lines agree clearly better than they do as received.
//
// How. The restore knows where every restored line came from: which sent
// row, which colour scan, and whether it was mirrored. A receiver's error
// e moves an unmirrored line by e and a mirrored one by -e, so two restored
// neighbours (the same plane of neighbouring rows, or two planes of one
// row) stand apart by a known combination of the model's parameters and
// the two lines' mirror flags, while in the picture as it was sent they
// stand nearly in line. The shift of every such pair is measured (the best
// normalised correlation over whole pixels, then a parabola through its
// neighbours), the parameters fitted to all of them by least absolute
// deviations and then Tukey's biweight (a pair of unlike lines, or of a
// repeating pattern, is an outlier), and the fit refined on the picture
// with the error undone, where what remains is a fraction of a pixel.
//
// Exactness. A picture received byte for byte has its neighbours in line
// already: almost every pair has its best shift at zero, the fit finds a
// few hundredths of a pixel, and anything within k_least_error_px of zero
// is zero. A picture whose rows tell nothing about their shifts (flat,
// noise, or too few lines that are not flat) is left as it is, and so is
// one whose estimate explains no more of its pairs than zero does.
ReceiverTiming estimate_timing(std::span<const std::uint8_t> received, const common::ShuffleKey& key);

// The smallest error that the estimate keeps, in pixels: a phase, scan
// offset or slant smaller than this is taken as none.
inline constexpr double k_least_error_px = 0.25;

}  // namespace tools::receiver_timing
