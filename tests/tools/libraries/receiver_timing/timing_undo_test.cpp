#include "tools/libraries/receiver_timing/timing_undo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "common/picture_layout.h"

namespace tools::receiver_timing {
namespace {

namespace picture = common::picture;
using Line = std::array<std::uint8_t, picture::k_line_bytes>;

Line ramp(int start, int step) {
    Line line{};
    for (std::size_t x = 0; x < line.size(); ++x) {
        line[x] = static_cast<std::uint8_t>(std::clamp(start + step * static_cast<int>(x), 0, 255));
    }
    return line;
}

TEST(TimingUndo, MovesALineBackByWholePixelsRepeatingItsEnd) {
    const Line line = ramp(0, 1);
    Line undone{};
    // Received 2 pixels late: pixel x holds what was sent at x + 2.
    undo_line_timing(line, 2, undone);
    EXPECT_EQ(undone[0], 0);
    EXPECT_EQ(undone[1], 0);
    EXPECT_EQ(undone[2], 0);
    EXPECT_EQ(undone[3], 1);
    EXPECT_EQ(undone[319], 255);
    undo_line_timing(line, -3, undone);
    EXPECT_EQ(undone[0], 3);
    EXPECT_EQ(undone[250], 253);
    EXPECT_EQ(undone[319], 255);  // 319 + 3 lies past the end: its end repeated
}

TEST(TimingUndo, ResamplesAFractionOfAPixelBetweenItsNeighbours) {
    // 10, 12, 14, ...: half a pixel back lies halfway between neighbours,
    // which a symmetric window gives exactly away from the ends.
    const Line line = ramp(10, 2);
    Line undone{};
    undo_line_timing(line, 0.5, undone);
    for (std::size_t x = 4; x < 100; ++x) {
        EXPECT_EQ(undone[x], 9 + 2 * x) << x;
    }
    // A quarter of a pixel the other way: 10 + 2 (x + 0.25) = 10.5 + 2x,
    // rounded to the nearer level within one.
    undo_line_timing(line, -0.25, undone);
    for (std::size_t x = 4; x < 100; ++x) {
        EXPECT_NEAR(undone[x], 10.5 + 2.0 * static_cast<double>(x), 0.51) << x;
    }
}

TEST(TimingUndo, MovesEveryLineOfAPictureByItsOwnErrorAndKeepsTheHeader) {
    std::vector<std::uint8_t> received(picture::k_file_bytes);
    for (std::size_t i = 0; i < received.size(); ++i) {
        received[i] = static_cast<std::uint8_t>(i * 7 % 251);
    }
    // Only the red scan is late, by one pixel.
    const ReceiverTiming timing{.scan_offset_px = {0, 0, 1}};
    const std::vector<std::uint8_t> undone = undo_timing(received, timing);
    EXPECT_TRUE(std::equal(received.begin(), received.begin() + picture::k_header_bytes, undone.begin()));
    for (const std::size_t line : {std::size_t{0}, std::size_t{400}, std::size_t{767}}) {
        for (const std::size_t x : {std::size_t{1}, std::size_t{100}, std::size_t{319}}) {
            const std::size_t plane = line % 3;
            const std::size_t from = plane == 2 ? x - 1 : x;
            EXPECT_EQ(undone[picture::line_byte_offset(line, x)], received[picture::line_byte_offset(line, from)])
                << line << " " << x;
        }
    }
}

}  // namespace
}  // namespace tools::receiver_timing
