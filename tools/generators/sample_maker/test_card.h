#pragma once

#include "tools/libraries/picture_io/rgb_image.h"

namespace tools {

// The sample picture: a 320 x 256 test card drawn by code, the same bytes
// every time. Colour bars, grey and colour ramps, a grid, a circle, text and
// a different marker in each corner make a misplaced or mirrored line
// stand out at a glance; a strip at the right edge codes the row number in
// every plane, so no two lines of the picture are alike and none reads the
// same reversed.
RgbImage draw_test_card();

}  // namespace tools
