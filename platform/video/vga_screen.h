#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

inline constexpr int k_screen_width = 320;
inline constexpr int k_screen_height = 200;
// The text grid that the BIOS lays over mode 13h: 8 x 8 cells.
inline constexpr int k_text_columns = 40;
inline constexpr int k_text_rows = 25;

// One VGA palette register: 6-bit components, 0 to 63.
struct PaletteRegister {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const PaletteRegister&, const PaletteRegister&) = default;
};
using Palette = std::array<PaletteRegister, 256>;

// A 6-bit palette component widened to 8 bits, so that 63 becomes 255.
constexpr std::uint8_t widen_component(std::uint8_t six_bit) {
    return static_cast<std::uint8_t>((six_bit << 2) | (six_bit >> 4));
}

// The machine's video memory in mode 13h: 320 x 200 colour indices and the
// 256 palette registers. It knows nothing of how it is shown.
class VgaScreen {
public:
    // Every pixel with x between x1 and x2 and y between y1 and y2, both ends
    // included, in either order; points outside the screen are skipped.
    void fill_rectangle(int x1, int y1, int x2, int y2, std::uint8_t colour);
    // The four one-pixel edges of that rectangle, corners included.
    void draw_outline(int x1, int y1, int x2, int y2, std::uint8_t colour);
    // A point outside the screen is not drawn.
    void set_pixel(int x, int y, std::uint8_t colour);
    // The pixels `colours` side by side along row `y`, the first at `x`;
    // points outside the screen are not drawn.
    void set_pixels(int x, int y, std::span<const std::uint8_t> colours);
    // Each component keeps its low six bits, as the DAC does.
    void load_palette(const Palette& registers);
    // Draws one code page 437 character of the 8 x 8 font into text cell
    // (column, row), both from 1 on a 40 x 25 grid: glyph pixels in
    // `foreground`, the rest of the cell in `background`.
    void draw_character(int column, int row, std::uint8_t character, std::uint8_t foreground,
                        std::uint8_t background);
    // Moves the whole screen up by one text row (8 pixel rows), as the BIOS
    // scrolls text in mode 13h; the freed bottom rows take `background`.
    void scroll_text_up(std::uint8_t background);
    // Back to the state of a fresh mode 13h: all pixels 0, all registers 0.
    void clear();

    std::uint8_t pixel(int x, int y) const { return m_pixels[y * k_screen_width + x]; }
    const std::array<std::uint8_t, k_screen_width * k_screen_height>& pixels() const { return m_pixels; }
    const Palette& palette() const { return m_palette; }
    // Grows with every change, so a presenter can tell whether to draw again.
    std::uint64_t generation() const { return m_generation; }

private:
    std::array<std::uint8_t, k_screen_width * k_screen_height> m_pixels{};
    Palette m_palette{};
    std::uint64_t m_generation = 0;
};

}  // namespace platform
