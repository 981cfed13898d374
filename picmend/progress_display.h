#pragma once

#include <cstdint>

namespace platform {
class Display;
class VgaScreen;
}  // namespace platform

namespace picmend {

// The palette indices the progress display draws with.
struct ProgressColours {
    std::uint8_t bar = 93;
    std::uint8_t outline = 223;
    std::uint8_t frame_fill = 63;
};

// Phase 0 draws the three empty frames; phases 1, 2 and 3 draw bar 1, 2 or 3
// from x 4 to 4 + 252 * line_counter / 767; any other phase draws nothing.
// Nothing is erased, no key is read.
void draw_progress(platform::Display& display, std::int16_t phase, std::int16_t line_counter,
                   const ProgressColours& colours);
void draw_progress(platform::VgaScreen& screen, std::int16_t phase, std::int16_t line_counter,
                   const ProgressColours& colours);

// The right edge of a bar for a line counter: 4 for 0 to 3, 256 for 767.
int progress_bar_right(std::int16_t line_counter);

}  // namespace picmend
