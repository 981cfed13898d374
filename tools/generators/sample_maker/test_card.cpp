#include "tools/generators/sample_maker/test_card.h"

#include <array>
#include <string>

#include "tools/generators/sample_maker/blocky_font.h"
#include "common/picture_layout.h"

namespace tools {

namespace {

constexpr std::size_t k_width = common::picture::k_width;
constexpr std::size_t k_height = common::picture::k_height;
constexpr std::size_t k_grid_step = 32;

constexpr Rgb k_white{235, 235, 235};
constexpr Rgb k_grid{180, 150, 120};
constexpr Rgb k_black{16, 16, 16};

void fill_rectangle(RgbImage& image, std::size_t left, std::size_t top, std::size_t width, std::size_t height,
                    Rgb colour) {
    for (std::size_t y = top; y < top + height; ++y) {
        for (std::size_t x = left; x < left + width; ++x) {
            image.set(x, y, colour);
        }
    }
}

// Red at the left, green at the top: a flipped line shows as a jump in the
// shading, a misplaced one as a band of the wrong brightness.
void draw_background(RgbImage& image) {
    for (std::size_t y = 0; y < k_height; ++y) {
        for (std::size_t x = 0; x < k_width; ++x) {
            image.set(x, y,
                      Rgb{static_cast<std::uint8_t>(20 + x * 100 / (k_width - 1)),
                          static_cast<std::uint8_t>(20 + y * 100 / (k_height - 1)),
                          static_cast<std::uint8_t>(90 - (x + y) * 60 / (k_width + k_height - 2))});
        }
    }
}

void draw_grid(RgbImage& image) {
    for (std::size_t x = 0; x < k_width; x += k_grid_step) {
        fill_rectangle(image, x, 0, 1, k_height, k_grid);
    }
    for (std::size_t y = 0; y < k_height; y += k_grid_step) {
        fill_rectangle(image, 0, y, k_width, 1, k_grid);
    }
}

// Eight bars from white to black, the usual order of a test card.
void draw_colour_bars(RgbImage& image) {
    constexpr std::array<Rgb, 8> k_bars = {
        k_white, Rgb{235, 235, 16}, Rgb{16, 235, 235}, Rgb{16, 235, 16},
        Rgb{235, 16, 235}, Rgb{235, 16, 16}, Rgb{16, 16, 235}, k_black,
    };
    for (std::size_t bar = 0; bar < k_bars.size(); ++bar) {
        fill_rectangle(image, 32 + bar * 32, 40, 32, 48, k_bars[bar]);
    }
}

// A grey ramp over 256 pixels, then ramps of red, green and blue beneath it,
// each rising from left to right.
void draw_ramps(RgbImage& image) {
    for (std::size_t step = 0; step < 256; ++step) {
        const auto value = static_cast<std::uint8_t>(step);
        fill_rectangle(image, 32 + step, 100, 1, 16, Rgb{value, value, value});
        fill_rectangle(image, 32 + step, 116, 1, 8, Rgb{value, 0, 0});
        fill_rectangle(image, 32 + step, 124, 1, 8, Rgb{0, value, 0});
        fill_rectangle(image, 32 + step, 132, 1, 8, Rgb{0, 0, value});
    }
}

// A ring of radius 100 about the centre: it must come out round.
void draw_circle(RgbImage& image) {
    constexpr long k_centre_x = 160;
    constexpr long k_centre_y = 128;
    constexpr long k_inner = 99 * 99;
    constexpr long k_outer = 101 * 101;
    for (long y = 0; y < static_cast<long>(k_height); ++y) {
        for (long x = 0; x < static_cast<long>(k_width); ++x) {
            const long distance = (x - k_centre_x) * (x - k_centre_x) + (y - k_centre_y) * (y - k_centre_y);
            if (distance >= k_inner && distance <= k_outer) {
                image.set(static_cast<std::size_t>(x), static_cast<std::size_t>(y), Rgb{255, 255, 255});
            }
        }
    }
}

// A different shape in each corner: a red triangle with its right angle at
// the top left, a green square at the top right, a blue disc at the bottom
// left and a yellow arrow pointing right at the bottom right.
void draw_corner_markers(RgbImage& image) {
    for (std::size_t dy = 0; dy < 24; ++dy) {
        fill_rectangle(image, 4, 4 + dy, 24 - dy, 1, Rgb{255, 40, 40});
    }
    fill_rectangle(image, 284, 4, 18, 18, Rgb{40, 220, 40});
    for (long dy = -9; dy <= 9; ++dy) {
        for (long dx = -9; dx <= 9; ++dx) {
            if (dx * dx + dy * dy <= 81) {
                image.set(static_cast<std::size_t>(16 + dx), static_cast<std::size_t>(240 + dy),
                          Rgb{60, 60, 255});
            }
        }
    }
    fill_rectangle(image, 262, 237, 22, 6, Rgb{250, 230, 30});
    for (std::size_t column = 0; column < 10; ++column) {
        fill_rectangle(image, 284 + column, 231 + column, 1, 18 - 2 * column, Rgb{250, 230, 30});
    }
}

void draw_texts(RgbImage& image) {
    draw_text(image, 70, 9, "PICMEND SAMPLE", 2, k_white);
    draw_text(image, 32, 90, "WHITE YELLOW CYAN GREEN MAGENTA RED BLUE", 1, k_white);
    draw_text(image, 40, 146, "0 GREY RED GREEN BLUE 255 >", 1, k_white);
    draw_text(image, 64, 164, "320 X 256 - 24 BIT", 2, k_white);
    draw_text(image, 76, 188, "TOP LEFT ORIGIN - ROWS 0 TO 255", 1, k_white);
    draw_text(image, 40, 208, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", 1, Rgb{250, 230, 30});
    draw_text(image, 34, 222, "< LEFT", 1, k_white);
    draw_text(image, 216, 222, "RIGHT >", 1, k_white);
}

// The row number beside every grid line, left of the row strip.
void draw_row_labels(RgbImage& image) {
    for (std::size_t y = k_grid_step; y < k_height; y += k_grid_step) {
        const std::string label = std::to_string(y);
        draw_text(image, 306 - text_width(label, 1), y + 3, label, 1, k_white);
    }
}

// Codes the row number in each plane (red y, green 255 - y, blue 7y mod
// 256, each a different value for every row), so that every line differs
// from every other.
void draw_row_strip(RgbImage& image) {
    for (std::size_t y = 0; y < k_height; ++y) {
        fill_rectangle(image, 308, y, 10, 1,
                       Rgb{static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(255 - y),
                           static_cast<std::uint8_t>((y * 7) & 0xFF)});
    }
}

}  // namespace

RgbImage draw_test_card() {
    RgbImage image(k_width, k_height);
    draw_background(image);
    draw_grid(image);
    draw_colour_bars(image);
    draw_ramps(image);
    draw_circle(image);
    draw_texts(image);
    draw_corner_markers(image);
    draw_row_labels(image);
    draw_row_strip(image);
    return image;
}

}  // namespace tools
