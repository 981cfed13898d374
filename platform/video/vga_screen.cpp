/*
 * Draws into a 320 x 200 array of colour indices and keeps the palette beside it. The drawing
 * methods trim or drop what lies off the screen before they touch the array, and a call that
 * writes nothing leaves the generation as it was. Outlines are built from filled rectangles, and
 * clear() reads the generation to tell whether there is anything to wipe.
 */
#include "platform/video/vga_screen.h"

#include <algorithm>

#include "platform/video/vga_font.h"

namespace platform {

namespace {

// draw_character relies on these: a cell within the grid lies wholly on the screen, so its pixels
// need no clipping.
static_assert(k_text_columns * k_glyph_size == k_screen_width);
static_assert(k_text_rows * k_glyph_size == k_screen_height);
// The DAC keeps six bits of each component and ignores the rest.
constexpr std::uint8_t k_component_mask = 0x3F;

}  // namespace

void VgaScreen::fill_rectangle(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    int left = std::max(std::min(x1, x2), 0);
    int right = std::min(std::max(x1, x2), k_screen_width - 1);
    int top = std::max(std::min(y1, y2), 0);
    int bottom = std::min(std::max(y1, y2), k_screen_height - 1);
    // A rectangle wholly outside ends up reversed: x from 330 to 340 gives left 330 and right 319.
    if (left > right || top > bottom) {
        return;
    }
    for (int y = top; y <= bottom; ++y) {
        auto row = m_pixels.begin() + y * k_screen_width;
        std::fill(row + left, row + right + 1, colour);
    }
    ++m_generation;
}

// Each edge is clipped by itself, so one that lies off the screen is left out, not moved to the
// border. One call can raise the generation by up to four.
void VgaScreen::draw_outline(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    fill_rectangle(x1, y1, x2, y1, colour);
    fill_rectangle(x1, y2, x2, y2, colour);
    fill_rectangle(x1, y1, x1, y2, colour);
    fill_rectangle(x2, y1, x2, y2, colour);
}

void VgaScreen::set_pixel(int x, int y, std::uint8_t colour) {
    if (x < 0 || x >= k_screen_width || y < 0 || y >= k_screen_height) {
        return;
    }
    m_pixels[y * k_screen_width + x] = colour;
    ++m_generation;
}

void VgaScreen::set_pixels(int x, int y, std::span<const std::uint8_t> colours) {
    if (y < 0 || y >= k_screen_height) {
        return;
    }
    // The part of the run that lies on the row.
    const long long first = std::max<long long>(x, 0);
    // Summed in long long, since x plus the length could overflow an int. With x = -3 and ten
    // colours, first is 0 and end is 7: colours 3 to 9 land on columns 0 to 6.
    const long long end = std::min<long long>(static_cast<long long>(x) + static_cast<long long>(colours.size()),
                                              k_screen_width);
    if (first >= end) {
        return;
    }
    std::copy(colours.begin() + (first - x), colours.begin() + (end - x),
              m_pixels.begin() + y * k_screen_width + first);
    ++m_generation;
}

void VgaScreen::load_palette(const Palette& registers) {
    for (std::size_t index = 0; index < registers.size(); ++index) {
        m_palette[index] = {static_cast<std::uint8_t>(registers[index].red & k_component_mask),
                            static_cast<std::uint8_t>(registers[index].green & k_component_mask),
                            static_cast<std::uint8_t>(registers[index].blue & k_component_mask)};
    }
    ++m_generation;
}

void VgaScreen::draw_character(int column, int row, std::uint8_t character, std::uint8_t foreground,
                               std::uint8_t background) {
    if (column < 1 || column > k_text_columns || row < 1 || row > k_text_rows) {
        return;
    }
    const Glyph& glyph = vga_font_glyph(character);
    int left = (column - 1) * k_glyph_size;
    int top = (row - 1) * k_glyph_size;
    for (int glyph_row = 0; glyph_row < k_glyph_size; ++glyph_row) {
        auto pixel = m_pixels.begin() + (top + glyph_row) * k_screen_width + left;
        for (int bit = 0; bit < k_glyph_size; ++bit) {
            bool lit = (glyph[glyph_row] & (0x80u >> bit)) != 0;
            pixel[bit] = lit ? foreground : background;
        }
    }
    ++m_generation;
}

void VgaScreen::scroll_text_up(std::uint8_t background) {
    // The ranges overlap, which std::copy allows here because the destination starts before the
    // source. The fill must come second, or it would overwrite the last text row before it moved
    // up.
    std::copy(m_pixels.begin() + k_glyph_size * k_screen_width, m_pixels.end(), m_pixels.begin());
    std::fill(m_pixels.end() - k_glyph_size * k_screen_width, m_pixels.end(), background);
    ++m_generation;
}

void VgaScreen::clear() {
    // Every change counts a generation: a screen still at its first one is
    // as it was made, clear already (64 kB not written again at the start
    // of every run).
    if (m_generation != 0) {
        m_pixels.fill(0);
        m_palette.fill({});
    }
    // Counted even when nothing was wiped, so the next clear() does write the arrays.
    ++m_generation;
}

}  // namespace platform
