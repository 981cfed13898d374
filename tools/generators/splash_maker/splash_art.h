#pragma once

#include <cstdint>

#include "tools/generators/splash_maker/gif_encoder.h"

namespace tools {

// Palette entries the programs rely on: the fatal report draws in 15 on 0;
// the progress display draws frames in 63, outlines in 223 and bars in 93,
// over the sky at y 43 to 60.
inline constexpr std::uint8_t k_black = 0;
inline constexpr std::uint8_t k_white = 15;
inline constexpr std::uint8_t k_frame_fill = 63;
inline constexpr std::uint8_t k_bar = 93;
inline constexpr std::uint8_t k_outline = 223;

// The splash picture: 320 x 200, a dusk sky with stars over a striped sun,
// a perspective grid, a strip of test-card colour bars, the title "PICMEND"
// and the subtitle "SSTV picture restorer".
IndexedPicture draw_splash_art();

}  // namespace tools
