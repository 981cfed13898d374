/*
 * Pins down, pixel by pixel, what the progress drawing leaves on a 320 by 200 screen. Tests start
 * from a screen filled with one colour, so a stray or erased pixel shows. The first four hold
 * draw_progress to fixed positions: phase 0 paints the frames, phases 1 to 3 one bar each, other
 * phases nothing. The last two compare screens: ProgressBars against draw_progress after each
 * step, then a Display against the plain screen model.
 */
#include "picmend/progress_display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/video/display.h"
#include "platform/video/vga_screen.h"

namespace picmend {
namespace {

// Differs from 93, 223 and 63, so an untouched pixel can't pass for a drawn one.
constexpr std::uint8_t k_picture = 7;  // what the splash left on the screen
const ProgressColours k_colours;       // bar 93, outline 223, frame fill 63

platform::VgaScreen splash_screen() {
    platform::VgaScreen screen;
    screen.fill_rectangle(0, 0, 319, 199, k_picture);
    return screen;
}

TEST(ProgressDisplay, PhaseZeroDrawsThreeStackedFramesOverTheBand) {
    platform::VgaScreen screen = splash_screen();
    draw_progress(screen, 0, 0, k_colours);
    // Row 54 is both the second frame's last filled row and the third
    // frame's top edge: the outlines, drawn after the fills, win there.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool in_band = x >= 3 && x <= 257 && y >= 43 && y <= 60;
            const bool on_line = x == 3 || x == 257 || y == 43 || y == 49 || y == 54 || y == 60;
            const int expected = !in_band ? k_picture : on_line ? 223 : 63;
            ASSERT_EQ(screen.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(ProgressDisplay, BarsGrowFromColumnFourTo4Plus252cOver767) {
    struct Case {
        std::int16_t counter;
        int right;
    };
    // The division rounds down: counter 3 gives 756 / 767 = 0 and stays at column 4, counter 4
    // gives 1008 / 767 = 1 and reaches 5, and 767 gives exactly 252, hence 256, the last column
    // before the frame's right line. From counter 131 on, 252 * c exceeds a signed 16-bit value.
    const Case cases[] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 5}, {383, 129}, {384, 130}, {766, 255}, {767, 256}};
    struct Bar {
        std::int16_t phase;
        int top, bottom;
    };
    // The rows strictly between the outlines at 43, 49, 54 and 60, so the middle bar is four rows
    // high and the others five.
    const Bar bars[] = {{1, 44, 48}, {2, 50, 53}, {3, 55, 59}};
    for (const Bar& bar : bars) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "phase " << bar.phase << ", counter " << c.counter);
            EXPECT_EQ(progress_bar_right(c.counter), c.right);
            platform::VgaScreen screen = splash_screen();
            draw_progress(screen, bar.phase, c.counter, k_colours);
            int bar_pixels = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 320; ++x) {
                    bar_pixels += screen.pixel(x, y) == 93;
                }
            }
            // Columns 4 to right are right - 3 columns: phase 2 at counter 383 gives 126 * 4 = 504
            // pixels. The checks below tie them to their place.
            EXPECT_EQ(bar_pixels, (c.right - 3) * (bar.bottom - bar.top + 1));
            EXPECT_EQ(screen.pixel(4, bar.top), 93);
            EXPECT_EQ(screen.pixel(c.right, bar.bottom), 93);
            EXPECT_EQ(screen.pixel(c.right + 1, bar.top), k_picture);
            EXPECT_EQ(screen.pixel(3, bar.top), k_picture);
            EXPECT_EQ(screen.pixel(4, bar.top - 1), k_picture);
            EXPECT_EQ(screen.pixel(4, bar.bottom + 1), k_picture);
        }
    }
}

TEST(ProgressDisplay, OtherPhasesDrawNothing) {
    for (std::int16_t phase : {std::int16_t{4}, std::int16_t{-1}, std::int16_t{100}, std::int16_t{-32768}}) {
        SCOPED_TRACE(phase);
        platform::VgaScreen screen = splash_screen();
        const auto before = screen.generation();
        draw_progress(screen, phase, 767, k_colours);
        // Equal pixels alone would not show a redraw in the same colours, so generation() must
        // stay the same too.
        EXPECT_EQ(screen.generation(), before);
        EXPECT_EQ(screen.pixels(), splash_screen().pixels());
    }
}

TEST(ProgressDisplay, EarlierBarsStayAndNothingIsErased) {
    platform::VgaScreen screen = splash_screen();
    draw_progress(screen, 0, 0, k_colours);
    draw_progress(screen, 1, 767, k_colours);
    draw_progress(screen, 2, 383, k_colours);
    draw_progress(screen, 2, 100, k_colours);  // a shorter bar erases nothing
    EXPECT_EQ(screen.pixel(256, 46), 93);
    EXPECT_EQ(screen.pixel(129, 51), 93);
    EXPECT_EQ(screen.pixel(130, 51), 63);
    EXPECT_EQ(screen.pixel(4, 57), 63);
}

// The run's progress display fills only what a bar grew by: after every
// call the screen is the one that drawing each call whole gives.
TEST(ProgressDisplay, TheRunsBarsLeaveTheScreenThatWholeDrawingsLeave) {
    struct Step {
        std::int16_t phase;
        std::int16_t counter;
        std::uint8_t bar = 93;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // In the colour case, counter 500 fills to column 168 in 93, then 300 repaints only up to 102
    // in colour 5. Counter 600 must turn everything up to 201 into 5; filling just the columns
    // past 168 would leave 103 to 168 in the old colour.
    const Case cases[] = {
        {"a bar growing line by line, then the next phase's",
         {{0, 0}, {1, 0}, {1, 1}, {1, 4}, {1, 5}, {1, 400}, {1, 767}, {2, 0}, {2, 3}, {2, 767}}},
        {"a shorter bar of the same phase, then a longer one", {{0, 0}, {2, 600}, {2, 10}, {2, 700}}},
        {"a phase drawn again after another", {{0, 0}, {1, 300}, {2, 100}, {1, 200}, {1, 500}}},
        {"the frames drawn again over a bar", {{0, 0}, {1, 500}, {0, 0}, {1, 100}, {1, 200}}},
        {"a phase that draws nothing in between", {{0, 0}, {3, 100}, {7, 0}, {3, 50}, {3, 300}}},
        {"the same phase in another colour", {{0, 0}, {1, 500}, {1, 300, 5}, {1, 600, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::VgaScreen drawn_whole = splash_screen();
        platform::VgaScreen drawn_grown = splash_screen();
        // Carries state from one draw to the next, so it must last through a case's steps and
        // start new with each new screen.
        ProgressBars bars;
        for (const Step& step : c.steps) {
            ProgressColours colours = k_colours;
            colours.bar = step.bar;
            draw_progress(drawn_whole, step.phase, step.counter, colours);
            bars.draw(drawn_grown, step.phase, step.counter, colours);
            ASSERT_EQ(drawn_grown.pixels(), drawn_whole.pixels()) << step.phase << " " << step.counter;
        }
    }
}

TEST(ProgressDisplay, DrawsOnTheDisplayAsOnTheScreenModel) {
    platform::Display display(platform::make_headless_backend(), {});
    ASSERT_TRUE(display.set_graphics_mode());
    display.fill_rectangle(0, 0, 319, 199, k_picture);
    platform::VgaScreen screen = splash_screen();
    const ProgressColours colours{1, 2, 3};
    for (auto [phase, counter] : {std::pair<std::int16_t, std::int16_t>{0, 0}, {1, 767}, {2, 200}}) {
        draw_progress(display, phase, counter, colours);
        draw_progress(screen, phase, counter, colours);
    }
    EXPECT_EQ(display.screen().pixels(), screen.pixels());
    // Two screens left undrawn would also be equal; this shows that the first bar really arrived,
    // in the first colour given.
    EXPECT_EQ(display.screen().pixel(10, 45), 1);
}

}  // namespace
}  // namespace picmend
