#pragma once

#include <cstdint>
#include <vector>

#include "tools/libraries/picture_io/jpeg_rgb.h"
#include "tools/libraries/picture_io/rgb_image.h"

namespace tools::radio_channel {

// How a JPEG encoder samples the colour of an image; tools::encode_jpeg
// writes the JPEG files of an SSTV program that saves its pictures so.
using Chroma = JpegChroma;

}  // namespace tools::radio_channel
