#include "tools/libraries/receiver_timing/lost_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace tools::receiver_timing {
namespace {

namespace picture = common::picture;

// Plane p of row r at pixel x: 10 (r mod 20) + 5 p + x mod 7, and 20 more
// in every plane of row 10 (a bright row that no interpolation foresees).
int level(std::size_t row, std::size_t plane, std::size_t x) {
    return static_cast<int>(10 * (row % 20) + 5 * plane + x % 7 + (row == 10 ? 20 : 0));
}

std::vector<std::uint8_t> graded_picture() {
    std::vector<std::uint8_t> bytes(picture::k_file_bytes);
    for (std::size_t n = 0; n < picture::k_line_count; ++n) {
        for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
            bytes[picture::line_byte_offset(n, x)] = static_cast<std::uint8_t>(level(n / 3, n % 3, x));
        }
    }
    return bytes;
}

int at(const std::vector<std::uint8_t>& bytes, std::size_t line, std::size_t x) {
    return bytes[picture::line_byte_offset(line, x)];
}

TEST(LostLines, RebuildsALineFromTheRowsAboveAndBelowWithItsRowsDetail) {
    std::vector<std::uint8_t> restored = graded_picture();
    LostLines lost{};
    const std::size_t green_of_row_10 = 3 * 10 + 1;
    for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
        restored[picture::line_byte_offset(green_of_row_10, x)] = 0;
    }
    lost[green_of_row_10] = k_whole_line;
    EXPECT_EQ(rebuild_lost_lines(restored, lost), 1U);
    // (95 + 115) / 2 = 105 from the green of rows 9 and 11, and the +20 that
    // the blue and red of row 10 show: 125 + x mod 7, as it was.
    for (const std::size_t x : {std::size_t{0}, std::size_t{3}, std::size_t{319}}) {
        EXPECT_EQ(at(restored, green_of_row_10, x), 125 + static_cast<int>(x % 7)) << x;
    }
    EXPECT_TRUE(restored == graded_picture());
}

TEST(LostLines, WithoutAnIntactPlaneInItsRowTakesTheMeanAndAtAnEdgeTheOneNeighbour) {
    std::vector<std::uint8_t> restored = graded_picture();
    LostLines lost{};
    for (std::size_t plane = 0; plane < 3; ++plane) {
        lost[3 * 10 + plane] = k_whole_line;  // all of row 10
    }
    lost[3 * 0 + 2] = k_whole_line;    // red of the first row stored
    lost[3 * 255 + 0] = k_whole_line;  // blue of the last
    EXPECT_EQ(rebuild_lost_lines(restored, lost), 5U);
    // Row 10's red: (10 x 9 + 10 + 10 x 11 + 10) / 2 = 110, no detail left.
    EXPECT_EQ(at(restored, 3 * 10 + 2, 4), 110 + 4);
    // Row 0's red: row 1's red (10 + 10 + x mod 7), and the detail of row
    // 0's blue and green against row 1's: -10.
    EXPECT_EQ(at(restored, 3 * 0 + 2, 4), 20 + 4 - 10);
    // Row 255's blue: row 254's (140 + x mod 7), plus the detail of its
    // green and red against row 254's: +10.
    EXPECT_EQ(at(restored, 3 * 255 + 0, 2), 140 + 2 + 10);
}

}  // namespace
}  // namespace tools::receiver_timing

namespace tools::receiver_timing {
namespace {

TEST(LostLines, CountsTheFlatRowsThatEndAReceptionCutShort) {
    // The last rows sent are stored first: rows 0 to 4 an empty canvas
    // (levels 6 to 8), the rest the graded picture.
    std::vector<std::uint8_t> received = graded_picture();
    for (std::size_t i = 0; i < 5 * 960; ++i) {
        received[18 + i] = static_cast<std::uint8_t>(6 + i % 3);
    }
    EXPECT_EQ(rows_cut_short(received), 5U);
    EXPECT_EQ(rows_cut_short(graded_picture()), 0U);
    // A picture flat all over lost nothing that could be told.
    EXPECT_EQ(rows_cut_short(std::vector<std::uint8_t>(picture::k_file_bytes, 40)), 0U);
}

}  // namespace
}  // namespace tools::receiver_timing
