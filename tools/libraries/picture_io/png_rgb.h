#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tools/libraries/picture_io/image_limits.h"
#include "tools/libraries/picture_io/rgb_image.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace tools {

// Writes an image as an 8-bit RGB PNG (colour type 2, not interlaced), every
// row filtered by Sub and deflated as literals and runs (deflate_runs()):
// several times faster to write than libpng's default setting, for files of
// about its size.
std::vector<std::uint8_t> encode_png(const RgbImage& image);

// The same for an image given as a TGA file stores its pixels: rows of
// `width` pixels, each as blue, green, red, in `order`.
std::vector<std::uint8_t> encode_png_of_tga_pixels(std::span<const std::uint8_t> pixels, std::size_t width,
                                                   std::size_t height, RowOrder order);

// How a PNG image is compressed, each field as libpng and zlib number it,
// or -1 for libpng's default: the zlib level, the filters tried on a row,
// the deflate strategy.
struct PngEncoding {
    int zlib_level = -1;
    int filters = -1;
    int strategy = -1;
};

// The image written by libpng with another setting, to compare settings with.
std::vector<std::uint8_t> encode_png(const RgbImage& image, const PngEncoding& encoding);

// Whether a file begins with the PNG signature 89 50 4E 47 0D 0A 1A 0A.
bool has_png_signature(std::span<const std::uint8_t> file);

// Reads a PNG file of any colour type as 8-bit RGB, the samples as stored
// (no gamma correction): palette and grey images are expanded, 16-bit
// samples scaled to 8 bits, an alpha channel dropped. Fails with
// "Unreadable PNG file" (operation "reading `source`") and libpng's reason,
// or for an image larger than `limits`, before its pixels are read,
// ImageLimits::refusal()'s words.
RgbImage decode_png(std::span<const std::uint8_t> file, std::string_view source,
                    const ImageLimits& limits = k_image_limits);

// The same, but an image of `width` x `height` pixels goes straight into
// `tga_pixels` as a TGA file stores it (blue, green, red, the bottom row
// first), and nothing is returned; an image of any other size is returned.
std::optional<RgbImage> decode_png_into_tga_pixels(std::span<const std::uint8_t> file, std::string_view source,
                                                   const ImageLimits& limits, std::size_t width,
                                                   std::size_t height, std::span<std::uint8_t> tga_pixels);

}  // namespace tools
