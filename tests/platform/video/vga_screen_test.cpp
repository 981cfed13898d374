/*
 * Draws on a fresh VgaScreen and compares the whole 320 by 200 pixel area with what plain
 * arithmetic in the test says should be there, so a stray pixel anywhere counts as a failure. The
 * drawing tests depend on a new screen being all 0, because expect_only_box and the loops written
 * out in the tests take 0 as the untouched colour. Palette registers are checked apart from
 * pixels, as six-bit values, and the widening to eight bits is tested on its own. Some tests also
 * read generation() before and after a call, which has to rise when something was drawn.
 */
#include "platform/video/vga_screen.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>
#include <utility>

namespace {

using platform::k_screen_height;
using platform::k_screen_width;
using platform::VgaScreen;

// The two checks together fix all eight bits of the result as value * 4 + value / 16, so black
// stays 0 and full brightness reaches 255 instead of stopping at 252.
TEST(WidenComponent, ReplicatesTheTopBitsIntoTheLowBitsForEverySixBitValue) {
    for (int value = 0; value < 64; ++value) {
        SCOPED_TRACE(value);
        std::uint8_t wide = platform::widen_component(static_cast<std::uint8_t>(value));
        EXPECT_EQ(wide >> 2, value);              // the six bits move up
        EXPECT_EQ(wide & 3, value >> 4);          // the top two fill the gap
        // Brightness must rise strictly with the register value. Zero has no predecessor, and the
        // cast would turn -1 into 255.
        if (value > 0) {
            EXPECT_GT(wide, platform::widen_component(static_cast<std::uint8_t>(value - 1)));
        }
    }
}

TEST(WidenComponent, HandComputedValues) {
    struct Case { std::uint8_t six_bit, eight_bit; };
    // For 21 the shift gives 84 and the top two bits add 1, making 85; for 62 it is 248 + 3 = 251.
    // Values below 16 have no top bits to add, so 10 gives just 40.
    constexpr Case cases[] = {{0, 0}, {1, 4}, {10, 40}, {16, 65}, {21, 85}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.six_bit});
        EXPECT_EQ(platform::widen_component(c.six_bit), c.eight_bit);
    }
}

// All four bounds are inclusive, and left and top must not exceed right and bottom, or
// expect_only_box finds no pixel inside.
struct Box { int left, top, right, bottom; };

// Every pixel inside `box` has `colour`, every other one is 0.
void expect_only_box(const VgaScreen& screen, std::optional<Box> box, std::uint8_t colour) {
    // Mismatches are counted and reported once, since an expectation for each pixel could print
    // 64000 failures for one wrong fill.
    int wrong = 0;
    for (int y = 0; y < k_screen_height; ++y) {
        for (int x = 0; x < k_screen_width; ++x) {
            // An empty box makes this false before its bounds are read, so std::nullopt means the
            // whole screen must be 0.
            bool inside = box && x >= box->left && x <= box->right && y >= box->top && y <= box->bottom;
            wrong += screen.pixel(x, y) != (inside ? colour : 0);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Clipping has to cut the rectangle, not move it: (-5,-7) to (2,3) leaves columns 0 to 2 and rows
// 0 to 3. A rectangle wholly outside must not leave a line along the nearest edge, which clamping
// its corners alone would do.
TEST(VgaScreen, FillRectangleIncludesBothCornersInEitherOrderAndClipsAtTheEdges) {
    struct Case { int x1, y1, x2, y2; std::optional<Box> drawn; };
    const Case cases[] = {
        {3, 43, 257, 49, Box{3, 43, 257, 49}},
        {257, 49, 3, 43, Box{3, 43, 257, 49}},      // corners swapped
        {257, 43, 3, 49, Box{3, 43, 257, 49}},      // the other diagonal
        {4, 44, 4, 48, Box{4, 44, 4, 48}},          // one pixel wide
        {10, 10, 10, 10, Box{10, 10, 10, 10}},      // one pixel
        {0, 0, 319, 199, Box{0, 0, 319, 199}},      // the whole screen
        {-5, -7, 2, 3, Box{0, 0, 2, 3}},            // off the top left
        {315, 195, 400, 300, Box{315, 195, 319, 199}},
        {-10, -10, -1, 50, std::nullopt},           // wholly left of the screen
        {320, 0, 330, 10, std::nullopt},            // wholly right of it
        {0, 200, 10, 250, std::nullopt},            // wholly below it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        // A new screen for each case keeps the previous rectangle from hiding a missing one or
        // counting as stray pixels.
        VgaScreen screen;
        screen.fill_rectangle(c.x1, c.y1, c.x2, c.y2, 63);
        expect_only_box(screen, c.drawn, 63);
    }
}

TEST(VgaScreen, OutlineDrawsTheFourEdgesWithTheirCornersInEitherOrder) {
    struct Case { int x1, y1, x2, y2; };
    // The same rectangle is given from three pairs of opposite corners, so one expected picture
    // with x 3 to 257 and y 54 to 60 serves them all.
    const Case cases[] = {{3, 54, 257, 60}, {257, 60, 3, 54}, {3, 60, 257, 54}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        VgaScreen screen;
        screen.draw_outline(c.x1, c.y1, c.x2, c.y2, 223);
        int lit = 0;
        for (int y = 0; y < k_screen_height; ++y) {
            for (int x = 0; x < k_screen_width; ++x) {
                bool edge = (x == 3 || x == 257) && y >= 54 && y <= 60;
                edge = edge || ((y == 54 || y == 60) && x >= 3 && x <= 257);
                lit += screen.pixel(x, y) == 223;
                // The inside of the outline must stay 0 as well, which tells an outline from a
                // filled rectangle. A mismatch ends the whole test, so later cases do not run.
                ASSERT_EQ(screen.pixel(x, y), edge ? 223 : 0) << x << "," << y;
            }
        }
        EXPECT_EQ(lit, 2 * 255 + 2 * 5);  // two rows of 255, two columns of 5 between them
    }
}

// Each edge is clipped by itself. The left edge at x -3 disappears and must not be pulled in to x
// 0, so (0,15) stays 0, while the rows at y 10 and 20 run from x 0 to 5.
TEST(VgaScreen, OutlinePartlyOffTheScreenKeepsItsVisibleEdges) {
    VgaScreen screen;
    screen.draw_outline(-3, 10, 5, 20, 9);  // the left edge lies off the screen
    for (int y = 0; y < k_screen_height; ++y) {
        for (int x = 0; x < k_screen_width; ++x) {
            bool edge = ((y == 10 || y == 20) && x <= 5) || (x == 5 && y >= 10 && y <= 20);
            ASSERT_EQ(screen.pixel(x, y), edge ? 9 : 0) << x << "," << y;
        }
    }
}

TEST(VgaScreen, SetPixelDrawsOnlyPointsOnTheScreen) {
    struct Case { int x, y; bool drawn; };
    // The points just past each edge matter most: in a plain row-by-row buffer (320,0) would land
    // on (0,1), and (-1,0) before the first pixel. The last case tries coordinates far out of
    // range.
    constexpr Case cases[] = {{0, 0, true},    {319, 199, true}, {319, 0, true},  {0, 199, true},
                              {-1, 0, false},  {0, -1, false},   {320, 0, false}, {0, 200, false},
                              {320, 199, false}, {-32768, 32767, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        VgaScreen screen;
        auto before = screen.generation();
        screen.set_pixel(c.x, c.y, 7);
        // A drawn point must be the sole lit pixel and must raise the generation; for a point off
        // the screen just the pixels are compared.
        if (c.drawn) {
            expect_only_box(screen, Box{c.x, c.y, c.x, c.y}, 7);
            EXPECT_GT(screen.generation(), before);
        } else {
            expect_only_box(screen, std::nullopt, 7);
        }
    }
}

TEST(VgaScreen, SetPixelsDrawsARunAlongItsRowAndOnlyItsPointsOnTheScreen) {
    // Colours 1, 2, 3, 4 from x: each drawn point keeps its own colour.
    struct Case { int x, y; std::string_view drawn; int first_x; };
    // `drawn` holds the colours that survive clipping and `first_x` the column of the first of
    // them. At x -2 the run loses 1 and 2, so colour 3 lands in column 0 and 4 in column 1. The
    // colours start at 1 because a 0 would look like an untouched pixel and would also end the
    // string literal early.
    constexpr Case cases[] = {
        {10, 5, "\1\2\3\4", 10},
        {0, 0, "\1\2\3\4", 0},
        {316, 199, "\1\2\3\4", 316},
        {-2, 7, "\3\4", 0},          // off the left edge: the first two skipped
        {318, 7, "\1\2", 318},       // off the right edge: the row does not wrap
        {-4, 7, "", 0},               // wholly left of the screen
        {320, 7, "", 0},              // wholly right of it
        {10, -1, "", 0},              // above it
        {10, 200, "", 0},             // below it
    };
    const std::array<std::uint8_t, 4> colours{1, 2, 3, 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        VgaScreen screen;
        const auto before = screen.generation();
        screen.set_pixels(c.x, c.y, colours);
        int wrong = 0;
        for (int y = 0; y < k_screen_height; ++y) {
            for (int x = 0; x < k_screen_width; ++x) {
                // Index into the surviving colours, negative to the left of the run. It must be
                // range-checked before it is used, which is why `drawn` is read only where
                // `inside` holds.
                const int at = x - c.first_x;
                const bool inside = y == c.y && at >= 0 && at < static_cast<int>(c.drawn.size());
                wrong += screen.pixel(x, y) != (inside ? static_cast<std::uint8_t>(c.drawn[at]) : 0);
            }
        }
        EXPECT_EQ(wrong, 0);
        // This holds in both directions: a run with at least one visible pixel raises the
        // generation, and a run wholly off the screen must leave it alone.
        EXPECT_EQ(screen.generation() > before, !c.drawn.empty());
    }
}

TEST(VgaScreen, PaletteKeepsSixBitsOfEachComponent) {
    VgaScreen screen;
    // Entries not set here start as zero, so register 1 shows that loading does not spill into its
    // neighbours. Of the masked values, 0x7F keeps 63, 0x40 keeps 0 and 0x45 keeps 5.
    platform::Palette registers{};
    registers[0] = {63, 0, 32};
    registers[93] = {0x7F, 0x40, 0x45};  // the DAC ignores the two top bits
    registers[255] = {1, 2, 3};
    screen.load_palette(registers);
    EXPECT_EQ(screen.palette()[0], (platform::PaletteRegister{63, 0, 32}));
    EXPECT_EQ(screen.palette()[93], (platform::PaletteRegister{63, 0, 5}));
    EXPECT_EQ(screen.palette()[255], (platform::PaletteRegister{1, 2, 3}));
    EXPECT_EQ(screen.palette()[1], (platform::PaletteRegister{0, 0, 0}));
}

TEST(VgaScreen, ClearGivesAFreshModeWithBlackPixelsAndRegisters) {
    VgaScreen screen;
    platform::Palette registers{};
    // Both the pixels and a register are made non-zero first, otherwise clear() could do nothing
    // and still pass.
    registers[7] = {1, 2, 3};
    screen.load_palette(registers);
    screen.fill_rectangle(0, 0, 319, 199, 7);
    screen.clear();
    expect_only_box(screen, std::nullopt, 0);
    EXPECT_EQ(screen.palette()[7], (platform::PaletteRegister{}));
}

// Each change, however small, leaves a screen that clear() makes black
// again, and clear() counts as a change itself.
TEST(VgaScreen, ClearUndoesEveryKindOfChange) {
    const std::array<std::uint8_t, 2> two_pixels{5, 6};
    platform::Palette registers{};
    registers[3] = {1, 0, 0};
    // The lambdas with [&] refer to two_pixels and registers, which must therefore outlive this
    // table. Most changes touch very few pixels, and scroll_text_up(2) on a black screen alters
    // just the bottom text row it fills with colour 2.
    const std::pair<std::string_view, std::function<void(VgaScreen&)>> changes[] = {
        {"set_pixel", [](VgaScreen& screen) { screen.set_pixel(1, 1, 9); }},
        {"set_pixels", [&](VgaScreen& screen) { screen.set_pixels(300, 199, two_pixels); }},
        {"fill_rectangle", [](VgaScreen& screen) { screen.fill_rectangle(2, 2, 2, 2, 4); }},
        {"draw_outline", [](VgaScreen& screen) { screen.draw_outline(0, 0, 3, 3, 8); }},
        {"draw_character", [](VgaScreen& screen) { screen.draw_character(40, 25, 'A', 15, 1); }},
        {"scroll_text_up", [](VgaScreen& screen) { screen.scroll_text_up(2); }},
        {"load_palette", [&](VgaScreen& screen) { screen.load_palette(registers); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Each change acts alone on its own screen, so a kind of change that clear() failed to
        // notice cannot be covered by another one.
        VgaScreen screen;
        change(screen);
        screen.clear();
        expect_only_box(screen, std::nullopt, 0);
        EXPECT_EQ(screen.palette()[3], (platform::PaletteRegister{}));
    }
    VgaScreen fresh;
    fresh.clear();
    EXPECT_GT(fresh.generation(), 0U);
    expect_only_box(fresh, std::nullopt, 0);
}

// Glyphs as they stand in the console font, drawn by hand: '#' a glyph pixel.
struct GlyphCase {
    std::uint8_t character;
    // Top row first and leftmost pixel first, so rows[y][x] matches screen coordinates within the
    // cell. Each string needs exactly eight characters.
    std::array<std::string_view, 8> rows;
};

// The codes are those of code page 437. The half blocks catch a glyph drawn the wrong way round:
// 0xDD and 0xDE differ only by left and right, 0xDC and 0xDF only by top and bottom.
const GlyphCase k_glyph_cases[] = {
    {'A', {"..###...", ".##.##..", "##...##.", "#######.", "##...##.", "##...##.", "##...##.", "........"}},
    {'g', {"........", "........", ".###.##.", "##..##..", "##..##..", ".#####..", "....##..", "#####..."}},
    {0x82 /* é */, {"....##..", "...##...", ".#####..", "##...##.", "#######.", "##......", ".#####..", "........"}},
    {0x01 /* ☺ */, {".######.", "#......#", "#.#..#.#", "#......#", "#.####.#", "#..##..#", "#......#", ".######."}},
    {0xAA /* ¬ */, {"........", "........", "........", "#######.", ".....##.", ".....##.", "........", "........"}},
    // The reversed not sign is the not sign mirrored.
    {0xA9 /* ⌐ */, {"........", "........", "........", ".#######", ".##.....", ".##.....", "........", "........"}},
    {0xB0 /* ░ */, {"..#...#.", "#...#...", "..#...#.", "#...#...", "..#...#.", "#...#...", "..#...#.", "#...#..."}},
    {0xC4 /* ─ */, {"........", "........", "........", "........", "########", "........", "........", "........"}},
    {0xDB /* █ */, {"########", "########", "########", "########", "########", "########", "########", "########"}},
    {0xDC /* ▄ */, {"........", "........", "........", "........", "########", "########", "########", "########"}},
    {0xDD /* ▌ */, {"####....", "####....", "####....", "####....", "####....", "####....", "####....", "####...."}},
    {0xDE /* ▐ */, {"....####", "....####", "....####", "....####", "....####", "....####", "....####", "....####"}},
    {0xDF /* ▀ */, {"########", "########", "########", "########", "........", "........", "........", "........"}},
    {' ', {"........", "........", "........", "........", "........", "........", "........", "........"}},
    {0x00, {"........", "........", "........", "........", "........", "........", "........", "........"}},
};

TEST(VgaScreen, DrawCharacterShowsTheFontGlyphInItsCell) {
    struct Place { int column, row; };
    constexpr Place places[] = {{1, 1}, {40, 25}, {17, 9}};
    for (const auto& glyph : k_glyph_cases) {
        for (const auto& place : places) {
            SCOPED_TRACE(testing::Message() << "character " << int{glyph.character} << " at " << place.column << ","
                                            << place.row);
            VgaScreen screen;
            // Colour 200 is neither the ink nor the background, so the test sees both that the 0
            // pixels of the glyph are really painted and that nothing outside the cell changes.
            screen.fill_rectangle(0, 0, 319, 199, 200);
            screen.draw_character(place.column, place.row, glyph.character, 15, 0);
            // Text cells count from 1 and are 8 pixels square: column 40, row 25 starts at
            // (312,192) and ends in the bottom right corner of the screen.
            int left = (place.column - 1) * 8;
            int top = (place.row - 1) * 8;
            for (int y = 0; y < k_screen_height; ++y) {
                for (int x = 0; x < k_screen_width; ++x) {
                    bool in_cell = x >= left && x < left + 8 && y >= top && y < top + 8;
                    std::uint8_t expected = 200;
                    if (in_cell) {
                        expected = glyph.rows[y - top][x - left] == '#' ? 15 : 0;
                    }
                    ASSERT_EQ(screen.pixel(x, y), expected) << x << "," << y;
                }
            }
        }
    }
}

TEST(VgaScreen, DrawCharacterOutsideTheTextGridDrawsNothing) {
    struct Place { int column, row; };
    constexpr Place places[] = {{0, 1}, {41, 1}, {1, 0}, {1, 26}, {-3, -3}};
    for (const auto& place : places) {
        SCOPED_TRACE(testing::Message() << place.column << "," << place.row);
        VgaScreen screen;
        // The full block would light 64 pixels, so even a partly drawn cell shows. Column 41 would
        // start at x 320, where a missing check could wrap it onto the left edge.
        screen.draw_character(place.column, place.row, 0xDB, 15, 0);
        expect_only_box(screen, std::nullopt, 0);
    }
}

TEST(VgaScreen, ScrollTextUpMovesEverythingUpOneTextRow) {
    VgaScreen screen;
    screen.set_pixel(5, 8, 1);      // top of text row 2: becomes the top line
    screen.set_pixel(6, 7, 2);      // text row 1: scrolled away
    screen.set_pixel(319, 199, 3);  // bottom line: moves to y 191
    screen.scroll_text_up(9);
    EXPECT_EQ(screen.pixel(5, 0), 1);
    // The old position now holds what stood eight lines lower, at y 16, which was black; a copy
    // that left its source behind would still show 1 here.
    EXPECT_EQ(screen.pixel(5, 8), 0);
    EXPECT_EQ(screen.pixel(319, 191), 3);
    int background = 0;
    for (int y = 192; y < 200; ++y) {
        for (int x = 0; x < k_screen_width; ++x) {
            background += screen.pixel(x, y) == 9;
        }
    }
    EXPECT_EQ(background, 8 * k_screen_width);
    // The whole screen is searched, because a row that wrapped round to the bottom or was left
    // behind could put the lost pixel anywhere.
    int twos = 0;
    for (auto pixel : screen.pixels()) {
        twos += pixel == 2;
    }
    EXPECT_EQ(twos, 0);
}

}  // namespace
