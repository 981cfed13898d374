#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/libraries/picture_io/rgb_image.h"

namespace tools {

// A picture of palette indices with its 256-colour palette.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::array<Rgb, 256> palette{};
    std::vector<std::uint8_t> pixels;  // width * height, row by row
};

// The LZW code stream of 8-bit pixels as GIF stores it (minimum code size 8),
// least significant bit first, before it is cut into sub-blocks: a clear code
// first, another whenever the string table is full, the end code last.
std::vector<std::uint8_t> lzw_compress(std::span<const std::uint8_t> pixels);

// A GIF87a file of one image at 0,0 with a global colour table of 256
// entries, aspect byte 0, no extension, no local table, not interlaced,
// minimum code size 8, the data in sub-blocks of up to 255 bytes.
std::vector<std::uint8_t> encode_gif(const IndexedPicture& picture);

}  // namespace tools
