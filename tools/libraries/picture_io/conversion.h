#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace tools {

// A picture file (an uncompressed 24-bit 320 x 256 TGA file, either row
// order) as an 8-bit RGB PNG. Fails with "Unsupported TGA file" for a file it
// cannot read (among them rows stored right to left) and "Wrong picture
// size" for another size; `source` names the file.
std::vector<std::uint8_t> picture_to_png(std::span<const std::uint8_t> picture, std::string_view source);

// A PNG or JPEG image as a picture: the picture header and 256 rows of B, G,
// R pixels, 245,778 bytes, the bottom row first (descriptor 0x00) or the top
// row first (0x20). Fails with "Unreadable PNG file", "Unreadable JPEG file"
// or, unless `image_size` fits it, "Wrong picture size"; `source` names the
// file.
std::vector<std::uint8_t> image_to_picture(std::span<const std::uint8_t> image, std::string_view source,
                                           ImageSize image_size, RowOrder order);

}  // namespace tools
