#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace tools {

// The image a picture file shows (an uncompressed 24-bit 320 x 256 TGA
// file, either row order), as `picconv to-png` reads it. Fails with "Not a
// picture" for a PNG, JPEG or BMP image (from-png takes those), "Unsupported
// image format" for GIF, WebP and TIFF, "Unsupported TGA file" for a file
// the TGA reader cannot read (run-length compressed, rows stored right to
// left, ...) and "Wrong picture size" for another size; `source` names the
// file.
RgbImage image_of_picture_file(std::span<const std::uint8_t> file, std::string_view source);

// The PNG image of a picture file: image_of_picture_file() as an 8-bit RGB
// PNG.
std::vector<std::uint8_t> picture_to_png(std::span<const std::uint8_t> picture, std::string_view source);

// The file a conversion writes of a 320 x 256 image, as `kind` says: an
// 8-bit RGB PNG, or a picture (the picture header and 256 rows of B, G, R
// pixels, 245,778 bytes) with its rows in `order`. A conversion writes no
// JPEG (output_kind_for() refuses the name).
std::vector<std::uint8_t> converted_file(const RgbImage& image, OutputKind kind, RowOrder order);

}  // namespace tools
