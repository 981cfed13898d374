#include "picmend/progress_display.h"

#include "platform/video/display.h"
#include "platform/video/vga_screen.h"

namespace picmend {
namespace {

constexpr int k_band_left = 3;
constexpr int k_band_right = 257;
constexpr int k_bar_left = 4;

struct BarRows {
    int top;
    int bottom;
};
// Bars 1, 2 and 3: the insides of the three frames.
constexpr BarRows k_bar_rows[] = {{44, 48}, {50, 53}, {55, 59}};

template <typename Surface>
void draw_on(Surface& surface, std::int16_t phase, std::int16_t line_counter,
             const ProgressColours& colours) {
    if (phase == 0) {
        // The frames share their edges: the second frame's fill already
        // covers row 54, where the third frame's outline begins.
        surface.fill_rectangle(k_band_left, 43, k_band_right, 49, colours.frame_fill);
        surface.fill_rectangle(k_band_left, 49, k_band_right, 54, colours.frame_fill);
        surface.fill_rectangle(k_band_left, 55, k_band_right, 60, colours.frame_fill);
        surface.draw_outline(k_band_left, 43, k_band_right, 49, colours.outline);
        surface.draw_outline(k_band_left, 49, k_band_right, 54, colours.outline);
        surface.draw_outline(k_band_left, 54, k_band_right, 60, colours.outline);
        return;
    }
    if (phase < 1 || phase > 3) {
        return;
    }
    const BarRows rows = k_bar_rows[phase - 1];
    surface.fill_rectangle(k_bar_left, rows.top, progress_bar_right(line_counter), rows.bottom,
                           colours.bar);
}

}  // namespace

int progress_bar_right(std::int16_t line_counter) {
    const int product = 252 * line_counter;
    // Round towards minus infinity, as the exact quotient is floored; the
    // run's counters are never negative, where both roundings agree.
    int quotient = product / 767;
    if (product % 767 != 0 && product < 0) {
        --quotient;
    }
    return k_bar_left + quotient;
}

template <typename Surface>
void ProgressBars::draw_on(Surface& surface, std::int16_t phase, std::int16_t line_counter,
                           const ProgressColours& colours) {
    if (phase < 1 || phase > 3) {
        // The frames' fill covers the bars: none stands drawn after it.
        if (phase == 0) {
            m_phase = 0;
        }
        draw_progress(surface, phase, line_counter, colours);
        return;
    }
    const int right = progress_bar_right(line_counter);
    if (phase != m_phase || colours.bar != m_drawn_colour) {
        m_phase = phase;
        m_drawn_right = right;
        m_drawn_colour = colours.bar;
        draw_progress(surface, phase, line_counter, colours);
        return;
    }
    // A bar no longer than the one drawn changes nothing.
    if (right > m_drawn_right) {
        const BarRows rows = k_bar_rows[phase - 1];
        surface.fill_rectangle(m_drawn_right + 1, rows.top, right, rows.bottom, colours.bar);
        m_drawn_right = right;
    }
}

void ProgressBars::draw(platform::Display& display, std::int16_t phase, std::int16_t line_counter,
                        const ProgressColours& colours) {
    draw_on(display, phase, line_counter, colours);
}

void ProgressBars::draw(platform::VgaScreen& screen, std::int16_t phase, std::int16_t line_counter,
                        const ProgressColours& colours) {
    draw_on(screen, phase, line_counter, colours);
}

void draw_progress(platform::Display& display, std::int16_t phase, std::int16_t line_counter,
                   const ProgressColours& colours) {
    draw_on(display, phase, line_counter, colours);
}

void draw_progress(platform::VgaScreen& screen, std::int16_t phase, std::int16_t line_counter,
                   const ProgressColours& colours) {
    draw_on(screen, phase, line_counter, colours);
}

}  // namespace picmend
