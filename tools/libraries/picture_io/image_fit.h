#pragma once

#include <cstddef>

#include "tools/libraries/picture_io/rgb_image.h"

namespace tools {

// The image scaled and cropped to `width` x `height`: the largest centred
// part of it with the target's shape is taken (a 4:3 image loses a strip at
// the left and at the right, a tall one at the top and the bottom), then
// scaled by area averaging in linear light: every target pixel is the mean
// of the source area it covers, each source pixel weighted by the part of
// it that lies inside, its sRGB values turned into light first and back
// after. An image of the target size comes back unchanged.
RgbImage fit_image(const RgbImage& image, std::size_t width, std::size_t height);

// The image at half its width and height: each pixel the mean of a block of
// 2 x 2 pixels, each channel rounded to the nearest value (a half up). A
// last column or row without a partner is dropped.
RgbImage half_size(const RgbImage& image);

}  // namespace tools
