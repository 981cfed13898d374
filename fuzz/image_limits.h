#pragma once

#include "tools/libraries/picture_io/image_limits.h"

namespace fuzz {

// The image limits every target of an image reader reads under: images no
// larger than a picture (320 x 256 pixels). The parsers see every size field
// they see under the tools' own limits, but no few bytes declaring a large
// image make the fuzzer spend its time decoding and scaling empty pixels.
inline constexpr tools::ImageLimits k_image_limits{.side = 4096, .pixels = 320 * 256};

}  // namespace fuzz
