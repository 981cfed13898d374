#include "bench/radio_channel/line_sync.h"

#include <gtest/gtest.h>

#include "bench/radio_channel/sstv_modulator.h"

namespace tools::radio_channel {
namespace {

// Every row a different grey, and a bright column at the right, where a
// Scottie line's blue scan meets the sync.
RgbImage rows_of_grey() {
    RgbImage image(320, 256);
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            const auto level = static_cast<std::uint8_t>(x >= 300 ? 255 : (y * 7) % 256);
            image.set(x, y, {level, level, level});
        }
    }
    return image;
}

TEST(LineSync, FindsEveryLinesSyncWhereTheModeSendsIt) {
    struct Case {
        const SstvMode& mode;
        double first_sync_s;  // worked out by hand from the modes' timings
    };
    const Case cases[] = {
        {martin_2(), 0.910},                               // right after the VIS code
        {scottie_2(), 0.910 + 0.009 + 0.0015 * 2 + 2 * 0.088064},  // lead sync, then green and blue: 1.098128
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.mode.name);
        const FrequencyTrack track = demodulate_fm(modulate(rows_of_grey(), row.mode), k_audio_sample_rate_hz);
        const LineTiming timing = find_line_timing(track, row.mode, 0.910);
        EXPECT_EQ(timing.syncs_found, 256U);
        // Within 2 microseconds: under a hundredth of a pixel of the "2" modes.
        EXPECT_NEAR(timing.first_sync_s, row.first_sync_s, 2e-6);
        EXPECT_NEAR(timing.line_period_s, line_duration_s(row.mode), 1e-8);
    }
}

TEST(LineSync, FollowsAPictureThatStartsLate) {
    // Where the VIS code seemed to end 3 ms early, the syncs are still found
    // where they are.
    const FrequencyTrack track = demodulate_fm(modulate(rows_of_grey(), martin_2()), k_audio_sample_rate_hz);
    const LineTiming timing = find_line_timing(track, martin_2(), 0.907);
    EXPECT_EQ(timing.syncs_found, 256U);
    EXPECT_NEAR(timing.first_sync_s, 0.910, 2e-6);
}

}  // namespace
}  // namespace tools::radio_channel
