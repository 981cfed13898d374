/*
 * Paints a 320 x 200 picture of palette indices in memory and pairs it with the colours those
 * indices refer to. The draw functions write into one shared Canvas where later calls overwrite
 * earlier ones, so the layers must be drawn from back to front. Vertical gradients come from
 * turning a row number into an offset within a run of palette entries that ramp fills. The index
 * constants tie the drawing to make_palette, so a change to one must be matched in the other.
 */
#include "tools/generators/splash_maker/splash_art.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tools/generators/splash_maker/block_font.h"

namespace tools {
namespace {

constexpr int k_width = 320;
constexpr int k_height = 200;

// Palette layout.
constexpr int k_bars_first = 1;       // 1 to 8: test-card colour bars
constexpr int k_title_outline = 9;
constexpr int k_title_shadow = 10;
constexpr int k_subtitle = 11;
constexpr int k_star = 12;
constexpr int k_horizon = 13;
constexpr int k_dim_star = 14;
constexpr int k_grey_first = 16;      // 16 to 47
// The run must end at 62, because 63 is k_frame_fill. In the same way the sun run stops short of
// k_bar at 93 and the grid run short of k_outline at 223.
constexpr int k_title_first = 48;     // 48 to 62, top to bottom
constexpr int k_title_count = 15;
constexpr int k_sun_first = 64;       // 64 to 92, top to bottom
constexpr int k_sun_count = 29;
constexpr int k_sky_first = 96;       // 96 to 191, top to horizon
constexpr int k_sky_count = 96;
constexpr int k_ground_first = 192;   // 192 to 207, horizon to front
constexpr int k_ground_count = 16;
constexpr int k_grid_first = 208;     // 208 to 222, horizon to front
constexpr int k_grid_count = 15;

// Sky fills rows 0 to 139, the horizon line is row 140, the ground is 141 to 185 and the bars are
// 186 to 199, so together they cover the whole canvas.
constexpr int k_horizon_y = 140;
constexpr int k_bars_y = 186;
constexpr int k_sun_x = 160;
constexpr int k_sun_radius = 60;

// Stops must be listed by rising position with no two equal, since the distance between neighbours
// is the divisor in mix.
struct Stop {
    int at;  // position 0 to 1000
    Rgb colour;
};

// Weighted average rounded to nearest by adding half the span: mix(0, 255, 32, 1000) is (8160 +
// 500) / 1000 = 8. The span must be above zero.
std::uint8_t mix(std::uint8_t a, std::uint8_t b, int t, int span) {
    return static_cast<std::uint8_t>((a * (span - t) + b * t + span / 2) / span);
}

// Fills `count` entries from `first` with a gradient through `stops`.
void ramp(std::array<Rgb, 256>& palette, int first, int count, std::initializer_list<Stop> stops) {
    const std::vector<Stop> list(stops);
    for (int i = 0; i < count; ++i) {
        const int at = count == 1 ? 0 : i * 1000 / (count - 1);
        std::size_t s = 0;
        // Finds the pair of stops around this position; the size test keeps s + 1 a valid index,
        // so at least two stops are required. Sky entry 40 of 96 is at 40000 / 95 = 421, between
        // the stops at 350 and 700, which gives t = 71 of 350 and a red of 62.
        while (s + 2 < list.size() && at > list[s + 1].at) {
            ++s;
        }
        const Stop& from = list[s];
        const Stop& to = list[s + 1];
        const int span = to.at - from.at;
        const int t = std::clamp(at - from.at, 0, span);
        palette[static_cast<std::size_t>(first + i)] = {mix(from.colour.red, to.colour.red, t, span),
                                                        mix(from.colour.green, to.colour.green, t, span),
                                                        mix(from.colour.blue, to.colour.blue, t, span)};
    }
}

std::array<Rgb, 256> make_palette() {
    std::array<Rgb, 256> palette{};
    const Rgb bars[] = {{192, 192, 192}, {192, 192, 0}, {0, 192, 192}, {0, 192, 0},
                        {192, 0, 192},   {192, 0, 0},   {0, 0, 192},   {16, 16, 16}};
    for (int i = 0; i < 8; ++i) {
        palette[static_cast<std::size_t>(k_bars_first + i)] = bars[i];
    }
    palette[k_title_outline] = {28, 6, 40};
    palette[k_title_shadow] = {50, 14, 70};
    palette[k_subtitle] = {240, 248, 255};
    palette[k_star] = {255, 255, 230};
    palette[k_horizon] = {255, 190, 235};
    palette[k_dim_star] = {150, 150, 190};
    palette[k_white] = {255, 255, 255};
    ramp(palette, k_grey_first, 32, {{0, {0, 0, 0}}, {1000, {255, 255, 255}}});
    ramp(palette, k_title_first, k_title_count,
         {{0, {255, 252, 210}}, {450, {255, 200, 70}}, {1000, {240, 100, 30}}});
    ramp(palette, k_sun_first, k_sun_count,
         {{0, {255, 245, 140}}, {500, {255, 150, 60}}, {1000, {250, 50, 130}}});
    ramp(palette, k_sky_first, k_sky_count,
         {{0, {6, 6, 30}}, {350, {40, 16, 90}}, {700, {150, 40, 120}}, {1000, {255, 130, 90}}});
    ramp(palette, k_ground_first, k_ground_count, {{0, {60, 16, 80}}, {1000, {12, 4, 28}}});
    ramp(palette, k_grid_first, k_grid_count, {{0, {255, 90, 220}}, {1000, {60, 230, 255}}});
    // Near-black frames with pale cyan edges and a bright green bar stand out
    // from the purple sky behind them.
    palette[k_frame_fill] = {0, 8, 24};
    palette[k_outline] = {190, 240, 255};
    palette[k_bar] = {110, 255, 90};
    return palette;
}

class Canvas {
public:
    Canvas() : m_pixels(static_cast<std::size_t>(k_width * k_height), k_black) {}
    // Drops pixels outside the picture, which the outer grid lines depend on: they run past both
    // side edges before reaching the front.
    void set(int x, int y, int colour) {
        if (x >= 0 && x < k_width && y >= 0 && y < k_height) {
            m_pixels[static_cast<std::size_t>(y * k_width + x)] = static_cast<std::uint8_t>(colour);
        }
    }
    // Moves the pixels out, so nothing may be drawn on the canvas afterwards.
    std::vector<std::uint8_t> take() { return std::move(m_pixels); }

private:
    std::vector<std::uint8_t> m_pixels;
};

// A line of text in the block font, each cell `scale` pixels square.
class TextMask {
public:
    TextMask(std::string_view text, int scale, int top)
        : m_text(text), m_scale(scale), m_top(top) {
        const int advance = (k_glyph_columns + 1) * scale;
        // Each advance includes a blank column after the glyph; the one after the last letter is
        // taken off so that the visible text is what gets centred.
        m_left = (k_width - (static_cast<int>(text.size()) * advance - scale)) / 2;
    }
    bool covers(int x, int y) const {
        // Needed before the divisions below, which round towards zero: a pixel just left of the
        // text would otherwise count as part of the first letter.
        if (x < m_left || y < m_top) {
            return false;
        }
        const int advance = (k_glyph_columns + 1) * m_scale;
        const int index = (x - m_left) / advance;
        if (index >= static_cast<int>(m_text.size())) {
            return false;
        }
        const int column = (x - m_left - index * advance) / m_scale;
        const int row = (y - m_top) / m_scale;
        // The column can be the blank one after a glyph and the row can lie below the last, as
        // callers probe there too; glyph_cell has to answer false for both.
        return glyph_cell(m_text[static_cast<std::size_t>(index)], column, row);
    }
    // True for covered pixels as well as for those touching them, diagonals included, so callers
    // test covers first to tell the letter from its outline.
    bool borders(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (covers(x + dx, y + dy)) {
                    return true;
                }
            }
        }
        return false;
    }
    int top() const { return m_top; }
    int height() const { return k_glyph_rows * m_scale; }

private:
    std::string_view m_text;
    int m_scale;
    int m_top;
    int m_left = 0;
};

void draw_sky(Canvas& canvas) {
    for (int y = 0; y < k_horizon_y; ++y) {
        for (int x = 0; x < k_width; ++x) {
            canvas.set(x, y, k_sky_first + y * k_sky_count / k_horizon_y);
        }
    }
    // Stars from a fixed sequence, thinning towards the horizon.
    std::uint32_t seed = 0x5EED;
    for (int i = 0; i < 90; ++i) {
        // Unsigned arithmetic wraps, so the sequence is the same on every machine. The low 8 bits
        // are dropped before the remainder because they repeat after short periods in such a
        // generator.
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % k_width);
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % 90);
        canvas.set(x, y, (i % 3 == 0) ? k_star : k_dim_star);
    }
}

void draw_sun(Canvas& canvas) {
    const int top = k_horizon_y - k_sun_radius;
    // The gaps that cut the lower half of the sun into bands, widest at the horizon.
    auto in_gap = [](int y) {
        const int from_horizon = k_horizon_y - y;
        return (from_horizon >= 2 && from_horizon <= 4) || (from_horizon >= 9 && from_horizon <= 10) ||
               (from_horizon >= 15 && from_horizon <= 16) || from_horizon == 21 || from_horizon == 26;
    };
    for (int y = top; y < k_horizon_y; ++y) {
        // Skipped rows keep the sky already drawn there. Distances 2 to 4 are rows 136 to 138,
        // while row 139 stays lit as a thin band on the horizon.
        if (in_gap(y)) {
            continue;
        }
        const int dy = k_horizon_y - y;
        for (int x = k_sun_x - k_sun_radius; x <= k_sun_x + k_sun_radius; ++x) {
            const int dx = x - k_sun_x;
            if (dx * dx + dy * dy <= k_sun_radius * k_sun_radius) {
                // The shade follows the row and not the band, so the gaps do not shift the
                // gradient: row 80 gives entry 64 and row 139 gives 64 + 59 * 28 / 59 = 92.
                canvas.set(x, y, k_sun_first + (y - top) * (k_sun_count - 1) / (k_sun_radius - 1));
            }
        }
    }
}

void draw_ground(Canvas& canvas) {
    const int depth = k_bars_y - k_horizon_y - 1;  // rows of ground below the horizon line
    const int lines_at[] = {1, 3, 6, 10, 15, 21, 28, 36, 44};
    for (int x = 0; x < k_width; ++x) {
        canvas.set(x, k_horizon_y, k_horizon);
    }
    for (int row = 1; row <= depth; ++row) {
        const int y = k_horizon_y + row;
        // With a depth of 45, rows 1 to 45 map to entries 192 to 207; the last is 44 * 16 / 45 =
        // 15 past the first.
        const int ground = k_ground_first + (row - 1) * k_ground_count / depth;
        const int grid = k_grid_first + (row - 1) * k_grid_count / depth;
        bool across = false;
        for (int at : lines_at) {
            across = across || at == row;
        }
        for (int x = 0; x < k_width; ++x) {
            canvas.set(x, y, across ? grid : ground);
        }
        // Lines running to the vanishing point on the horizon, unbroken
        // where they are flatter than a pixel a row.
        for (int i = -7; i <= 7; ++i) {
            const int here = k_sun_x + i * 56 * row / depth;
            const int above = k_sun_x + i * 56 * (row - 1) / depth;
            const int step = here >= above ? 1 : -1;
            // Starts one pixel past where the line was in the row above and ends where it is now.
            // For i = 3 at row 2, above is 163 and here is 167, so 164 to 167 are set. Row 1 has
            // no ground row above it and sets one pixel.
            for (int x = row == 1 ? here : above + step; x != here + step; x += step) {
                canvas.set(x, y, grid);
            }
        }
    }
}

void draw_colour_bars(Canvas& canvas) {
    for (int y = k_bars_y; y < k_height; ++y) {
        for (int x = 0; x < k_width; ++x) {
            // The first row is a black rule between ground and bars; below it eight bars of 40
            // pixels take entries 1 to 8.
            canvas.set(x, y, y == k_bars_y ? k_black : k_bars_first + x / 40);
        }
    }
}

void draw_title(Canvas& canvas) {
    const TextMask title("PICMEND", 6, 68);
    const int bottom = title.top() + title.height();
    // One extra row above leaves room for the outline, and the extra rows below hold the shadow,
    // which falls 3 pixels lower.
    for (int y = title.top() - 1; y <= bottom + 4; ++y) {
        for (int x = 0; x < k_width; ++x) {
            if (title.covers(x, y)) {
                // Lit upper edges, a warm gradient below them.
                const int shade = k_title_first + (y - title.top()) * (k_title_count - 1) / (title.height() - 7);
                // A letter pixel with none above it is drawn white. The divisor is less than the
                // title's height, so the lowest rows could run past the gradient; the clamp holds
                // them at entry 62.
                canvas.set(x, y, title.covers(x, y - 1) ? std::min(shade, k_title_first + k_title_count - 1) : k_white);
            } else if (title.borders(x, y)) {
                canvas.set(x, y, k_title_outline);
            } else if (title.covers(x - 3, y - 3)) {
                // Tested last, so the shadow shows only where neither letter nor outline lies.
                canvas.set(x, y, k_title_shadow);
            }
        }
    }
}

void draw_subtitle(Canvas& canvas) {
    const TextMask subtitle("SSTV picture restorer", 2, 118);
    // The range is one row larger than the text at both ends, to take in the outline.
    for (int y = subtitle.top() - 1; y <= subtitle.top() + subtitle.height(); ++y) {
        for (int x = 0; x < k_width; ++x) {
            if (subtitle.covers(x, y)) {
                canvas.set(x, y, k_subtitle);
            } else if (subtitle.borders(x, y)) {
                canvas.set(x, y, k_title_outline);
            }
        }
    }
}

}  // namespace

// The sun must follow the sky, whose rows it shares, and the lettering comes after all scenery so
// that nothing covers it.
IndexedPicture draw_splash_art() {
    Canvas canvas;
    draw_sky(canvas);
    draw_sun(canvas);
    draw_ground(canvas);
    draw_colour_bars(canvas);
    draw_title(canvas);
    draw_subtitle(canvas);

    IndexedPicture picture;
    picture.width = k_width;
    picture.height = k_height;
    picture.palette = make_palette();
    picture.pixels = canvas.take();
    return picture;
}

}  // namespace tools
