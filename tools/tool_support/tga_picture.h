#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tools/tool_support/rgb_image.h"

namespace tools {

// The header the tools write for a picture: no image id, no colour map,
// image type 2 (uncompressed true colour), 320 x 256, 24 bits per pixel,
// descriptor 0x20 (top-left origin: the first row stored is the top row).
inline constexpr std::array<std::uint8_t, 18> k_standard_tga_header = {
    0x00,                    // image id length
    0x00,                    // colour map type: none
    0x02,                    // image type: uncompressed true colour
    0x00, 0x00, 0x00, 0x00,  // colour map first entry and length
    0x00,                    // colour map entry size
    0x00, 0x00, 0x00, 0x00,  // x and y origin
    0x40, 0x01,              // width 320, little-endian
    0x00, 0x01,              // height 256
    0x18,                    // 24 bits per pixel
    0x20,                    // descriptor: top-left origin, no alpha bits
};

// Reads an uncompressed 24-bit true colour TGA file of any size. The image id
// and an unused colour map are skipped; the origin bits of the descriptor
// are honoured (0x20 clear: rows stored bottom-up; 0x10 set: pixels stored
// right to left); BGR bytes become RGB. Bytes after the pixels (a footer)
// are ignored. Fails with "Unsupported TGA file" (operation "reading
// `source`") for anything else, saying what it found.
RgbImage decode_tga(std::span<const std::uint8_t> file, std::string_view source);

// Writes an image as a TGA file: the standard header above with the image's
// own width and height, then the rows top first, each pixel as B, G, R.
std::vector<std::uint8_t> encode_tga(const RgbImage& image);

}  // namespace tools
