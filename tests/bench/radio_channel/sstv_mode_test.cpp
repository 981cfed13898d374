/*
 * Checks the tables of the four SSTV modes and the lookups built on them: line lengths, segment
 * starts, lead syncs, VIS codes and the frequency of a level. The code counts in seconds and the
 * expected times are in milliseconds, hence the factor of 1000 in the comparisons.
 */
#include "bench/radio_channel/sstv_mode.h"

#include <gtest/gtest.h>

namespace tools::radio_channel {
namespace {

TEST(SstvMode, LinesLastWhatTheirPartsAddUpTo) {
    struct Case {
        const SstvMode& mode;
        std::uint8_t vis_code;
        double line_ms;  // the sum of the segments, worked out by hand
    };
    const Case cases[] = {
        {martin_1(), 44, 4.862 + 4 * 0.572 + 3 * 146.432},   // 446.446
        {martin_2(), 40, 4.862 + 4 * 0.572 + 3 * 73.216},    // 226.798
        {scottie_1(), 60, 3 * 1.5 + 9.0 + 3 * 138.240},      // 428.220
        {scottie_2(), 56, 3 * 1.5 + 9.0 + 3 * 88.064},       // 277.692
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.mode.name);
        EXPECT_EQ(row.mode.vis_code, row.vis_code);
        // Compares addresses: the lookup must return the very object that the mode's own function
        // refers to, not an equal copy.
        EXPECT_EQ(mode_of_vis_code(row.vis_code), &row.mode);
        EXPECT_NEAR(1000 * line_duration_s(row.mode), row.line_ms, 1e-9);
        EXPECT_EQ(row.mode.lines, 256U);
        EXPECT_EQ(row.mode.pixels, 320U);
    }
    // The totals as plain numbers, one mode of each family, check the sums in the table as well.
    EXPECT_NEAR(1000 * line_duration_s(martin_1()), 446.446, 1e-9);
    EXPECT_NEAR(1000 * line_duration_s(scottie_1()), 428.220, 1e-9);
}

// Each start is the sum of the segments before it. Martin 1 opens with its sync, so green starts
// at 4.862 + 0.572 = 5.434; Scottie 1 sends its sync inside the line, at 2 * 1.5 + 2 * 138.240 =
// 279.48.
TEST(SstvMode, ScansAndSyncStartWhereTheLineLayoutPutsThem) {
    struct Case {
        const SstvMode& mode;
        Segment segment;
        double start_ms;
    };
    const Case cases[] = {
        {martin_1(), Segment::sync, 0},
        {martin_1(), Segment::green, 5.434},    // sync and porch
        {martin_1(), Segment::blue, 152.438},   // + scan + separator
        {martin_1(), Segment::red, 299.442},
        {scottie_1(), Segment::green, 1.5},
        {scottie_1(), Segment::blue, 141.24},
        {scottie_1(), Segment::sync, 279.48},   // after two separators and two scans
        {scottie_1(), Segment::red, 289.98},    // + sync + porch
        {scottie_2(), Segment::sync, 179.128},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.mode.name) + " " + std::to_string(static_cast<int>(row.segment)));
        // ASSERT ends the test here, since the next line dereferences the optional.
        ASSERT_TRUE(segment_start_s(row.mode, row.segment).has_value());
        EXPECT_NEAR(1000 * *segment_start_s(row.mode, row.segment), row.start_ms, 1e-9);
    }
}

TEST(SstvMode, OnlyScottieSendsALeadSync) {
    EXPECT_EQ(martin_1().lead_sync_s, 0);
    EXPECT_EQ(martin_2().lead_sync_s, 0);
    EXPECT_DOUBLE_EQ(scottie_1().lead_sync_s, 0.009);
    EXPECT_DOUBLE_EQ(scottie_2().lead_sync_s, 0.009);
}

// An unknown code gives a null pointer, which a caller has to test before use.
TEST(SstvMode, AnUnknownVisCodeNamesNoMode) {
    EXPECT_EQ(mode_of_vis_code(0), nullptr);
    EXPECT_EQ(mode_of_vis_code(8), nullptr);  // a mode of another picture size
}

// The 255 steps share 800 Hz, about 3.14 Hz each.
TEST(SstvMode, LevelsSpanBlackToWhite) {
    EXPECT_DOUBLE_EQ(frequency_of_level(0), 1500);
    EXPECT_DOUBLE_EQ(frequency_of_level(255), 2300);
    EXPECT_NEAR(frequency_of_level(128), 1500 + 128 * 800.0 / 255, 1e-12);  // 1,901.57 Hz
}

}  // namespace
}  // namespace tools::radio_channel
