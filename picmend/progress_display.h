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

// The progress display of a run, drawn call after call: each call leaves the
// screen as draw_progress() would, but a bar is filled only where it grew
// since the last call, when that call drew the same phase's bar (nothing
// else draws over the band during a run). The stages call it once a line.
class ProgressBars {
public:
    void draw(platform::Display& display, std::int16_t phase, std::int16_t line_counter,
              const ProgressColours& colours);
    void draw(platform::VgaScreen& screen, std::int16_t phase, std::int16_t line_counter,
              const ProgressColours& colours);

private:
    template <typename Surface>
    void draw_on(Surface& surface, std::int16_t phase, std::int16_t line_counter, const ProgressColours& colours);

    std::int16_t m_phase = 0;  // the phase of the bar drawn last; 0: none
    int m_drawn_right = 0;     // where that bar ends
    std::uint8_t m_drawn_colour = 0;
};

}  // namespace picmend
