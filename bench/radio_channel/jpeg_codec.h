#pragma once

#include <cstdint>
#include <vector>

#include "tools/libraries/picture_io/rgb_image.h"

namespace tools::radio_channel {

// How a JPEG encoder samples the colour of an image.
enum class Chroma {
    subsampled_420,  // one colour sample for every 2 x 2 pixels, as most encoders do by default
    full_444,        // one for every pixel
};

// An image as a JPEG file of the given quality (1 to 100), as an SSTV
// program that saves its pictures as JPEG writes it. (The tools themselves
// never write JPEG: the shuffled lines would not survive it.)
std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, int quality, Chroma chroma);

}  // namespace tools::radio_channel
