#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tools/libraries/picture_io/rgb_image.h"

namespace tools {

// Writes an image as an 8-bit RGB PNG (colour type 2, not interlaced).
std::vector<std::uint8_t> encode_png(const RgbImage& image);

// Reads a PNG file of any colour type as 8-bit RGB, the samples as stored
// (no gamma correction): palette and grey images are expanded, 16-bit
// samples scaled to 8 bits, an alpha channel dropped. Fails with
// "Unreadable PNG file" (operation "reading `source`") and libpng's reason,
// among them an image larger than `limits` (before any pixel is read).
RgbImage decode_png(std::span<const std::uint8_t> file, std::string_view source,
                    const ImageLimits& limits = k_image_limits);

}  // namespace tools
