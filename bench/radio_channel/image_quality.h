#pragma once

#include <cstddef>

#include "tools/libraries/picture_io/rgb_image.h"

// How close a received image is to the one sent, over all three colours of
// every row, leaving out `edge_columns` columns at the left and at the
// right (where a timing error brings in what lies beyond the scan).
namespace tools::radio_channel {

// The mean absolute difference of the levels.
double mean_absolute_error(const RgbImage& sent, const RgbImage& received, std::size_t edge_columns = 0);

// The peak signal-to-noise ratio in dB, 10 log10(255^2 / mean squared
// difference); infinite for equal images.
double psnr_db(const RgbImage& sent, const RgbImage& received, std::size_t edge_columns = 0);

// The PSNR after each colour of `received` is mapped by the gain and offset
// that bring it closest to the sent colour (least squares): what is left
// when a receiver's levels are only scaled or shifted.
double fitted_psnr_db(const RgbImage& sent, const RgbImage& received, std::size_t edge_columns = 0);

}  // namespace tools::radio_channel
