#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tools/libraries/picture_io/rgb_image.h"

namespace tools {

// Why an image of `width` x `height` pixels is too large for the tools to
// decode (more than k_max_image_side pixels a side, or k_max_image_pixels
// in all): "an image of 16385 x 100 pixels is too large (at most 16,384
// pixels a side)". None when it fits.
std::optional<std::string> image_too_large(std::size_t width, std::size_t height);

}  // namespace tools
