#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tools/libraries/picture_io/image_limits.h"
#include "tools/libraries/picture_io/rgb_image.h"

namespace tools {

// Whether a file begins as a BMP file does: "BM", and at byte 14 the size
// of one of the headers BMP files have (12, 16, 40, 52, 56, 64, 108 or 124
// bytes).
bool has_bmp_signature(std::span<const std::uint8_t> file);

// Reads an uncompressed BMP file of 24 or 32 bits a pixel with a Windows
// header (40 bytes or more), as Windows programs save pictures: its rows
// stored from the bottom up (a positive height) or from the top down (a
// negative one), each padded to four bytes; 24-bit pixels as blue, green,
// red; 32-bit ones as blue, green, red and a byte unused, or as the colour
// masks of a BI_BITFIELDS file say when each mask is one whole byte. An
// alpha channel is dropped, a colour table skipped. Fails with "Unsupported
// BMP file" (operation "reading `source`") saying what it found: another
// depth, a compression, an OS/2 header, pixels missing, or an image larger
// than `limits` (ImageLimits::refusal()'s words), judged by the size its
// header declares before any pixel is allocated.
RgbImage decode_bmp(std::span<const std::uint8_t> file, std::string_view source,
                    const ImageLimits& limits = k_image_limits);

}  // namespace tools
