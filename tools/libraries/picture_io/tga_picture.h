#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tools/libraries/picture_io/image_limits.h"
#include "tools/libraries/picture_io/rgb_image.h"

namespace tools {

// The order in which a TGA file stores the rows of its image.
enum class RowOrder {
    bottom_first,  // descriptor 0x00, the TGA default: the cipher's order for images
    top_first,     // descriptor 0x20
};

// The header the tools write for a picture: no image id, no colour map,
// image type 2 (uncompressed true colour), 320 x 256, 24 bits per pixel,
// descriptor 0x00 (bottom-left origin: the first row stored is the bottom
// row). Written top row first, the descriptor is 0x20.
inline constexpr std::array<std::uint8_t, 18> k_picture_header = {
    0x00,                    // image id length
    0x00,                    // colour map type: none
    0x02,                    // image type: uncompressed true colour
    0x00, 0x00, 0x00, 0x00,  // colour map first entry and length
    0x00,                    // colour map entry size
    0x00, 0x00, 0x00, 0x00,  // x and y origin
    0x40, 0x01,              // width 320, little-endian
    0x00, 0x01,              // height 256
    0x18,                    // 24 bits per pixel
    0x00,                    // descriptor: bottom-left origin, no alpha bits
};

// Bit 0x20 of the descriptor (byte 17): the top row is stored first.
inline constexpr std::uint8_t k_top_origin_bit = 0x20;
// Bit 0x10: each row is stored right to left.
inline constexpr std::uint8_t k_right_origin_bit = 0x10;

// Whether a picture's 18-byte header is a TGA header that describes it
// (common::describes_picture(): uncompressed 24-bit true colour, 320 x 256
// pixels, no image id, no colour map), so that its pixels are the
// picture's rows (in the order its descriptor says).
bool is_tga_picture_header(std::span<const std::uint8_t> header);

// The row order that a TGA descriptor byte gives: bit 0x20 set, the top row
// is stored first. Fails with "Unsupported TGA file" (operation "reading
// `source`") for rows stored right to left (bit 0x10), which no picture has.
RowOrder tga_row_order(std::uint8_t descriptor, std::string_view source);

// Writes the pixels of `image` as a TGA file stores them, its rows in
// `order` and each pixel as B, G, R, into `pixels` (width * height * 3 bytes).
void write_tga_pixels(const RgbImage& image, RowOrder order, std::span<std::uint8_t> pixels);

// The image of `width` x `height` pixels whose pixels a TGA file stores in
// `pixels` (width * height * 3 bytes), its rows in `order`.
RgbImage read_tga_pixels(std::span<const std::uint8_t> pixels, std::size_t width, std::size_t height,
                         RowOrder order);

// Reads an uncompressed 24-bit true colour TGA file of any size within
// `limits`. The image id and an unused colour map are skipped; bit 0x20 of
// the descriptor is honoured (clear: rows stored bottom-up); BGR bytes become
// RGB. Bytes after the pixels (a footer) are ignored. Fails with
// "Unsupported TGA file" (operation "reading `source`") for anything else,
// saying what it found, among it rows stored right to left (bit 0x10) and an
// image larger than `limits`.
RgbImage decode_tga(std::span<const std::uint8_t> file, std::string_view source,
                    const ImageLimits& limits = k_image_limits);

// Writes an image as a TGA file: the picture header above with the image's
// own width and height and the descriptor of `order`, then the rows in that
// order, each pixel as B, G, R.
std::vector<std::uint8_t> encode_tga(const RgbImage& image, RowOrder order = RowOrder::bottom_first);

}  // namespace tools
