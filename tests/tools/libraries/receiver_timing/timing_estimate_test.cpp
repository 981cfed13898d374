/*
 * Tests the timing estimate by a round trip: a photograph is shuffled with a known key, its lines
 * are moved by a known error, and the estimate made from that picture and the same key must come
 * close to the error put in. The moving is done by the undo code itself, run with every sign
 * turned.
 */
#include "tools/libraries/receiver_timing/timing_estimate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/radio_channel/photographs.h"
#include "common/picture_layout.h"
#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/receiver_timing/timing_undo.h"

namespace tools::receiver_timing {
namespace {

namespace picture = common::picture;
namespace channel = tools::radio_channel;

// What a receiver with `timing` makes of `sent`: every line moved so that
// pixel x holds what was sent at x + error (undoing the opposite error).
std::vector<std::uint8_t> received_with(const std::vector<std::uint8_t>& sent, const ReceiverTiming& timing) {
    ReceiverTiming opposite = timing;
    opposite.phase_px = -timing.phase_px;
    opposite.slant_px = -timing.slant_px;
    for (double& offset : opposite.scan_offset_px) {
        offset = -offset;
    }
    return undo_timing(sent, opposite);
}

const std::vector<RgbImage>& photographs() {
    // Built at the first call and kept, so later calls get the same pictures without reading them
    // again.
    static const std::vector<RgbImage> pictures =
        channel::pictures_at_places_and_scales_in(channel::k_photograph_directory);
    return pictures;
}

TEST(TimingEstimate, FindsTheReceiversErrorFromTheRestoredNeighbours) {
    const std::vector<std::uint8_t> plain = picture_of_image(photographs().at(0));
    const common::ShuffleKey key = key_recognition::decoy_keys(1, 7)[0];
    // Shuffled before the error is applied, because a receiver's error falls on the lines as sent,
    // not on the restored ones.
    const std::vector<std::uint8_t> sent = common::shuffle_picture(plain, key);
    const ReceiverTiming cases[] = {
        {.phase_px = 2},
        {.phase_px = -3.5},
        {.phase_px = 0.6},
        {.slant_px = 4},
        {.scan_offset_px = {0, 1, 2}},
        {.phase_px = 1.5, .slant_px = -2, .scan_offset_px = {0, -1, 0.5}},
        // The widest the model is built for.
        {.phase_px = 8, .slant_px = -8, .scan_offset_px = {0, 3, -3}},
    };
    // In the widest case the three scans are off by 8, 11 and 5 pixels at the first row sent, and
    // by 0, 3 and -3 at the last.
    for (const ReceiverTiming& truth : cases) {
        const ReceiverTiming found = estimate_timing(received_with(sent, truth), key);
        const std::string what = describe(truth);
        EXPECT_NEAR(found.phase_px, truth.phase_px, 0.1) << what;
        EXPECT_NEAR(found.slant_px, truth.slant_px, 0.15) << what;
        EXPECT_NEAR(found.scan_offset_px[1], truth.scan_offset_px[1], 0.1) << what;
        EXPECT_NEAR(found.scan_offset_px[2], truth.scan_offset_px[2], 0.1) << what;
        // Exact, not near: a shift common to all scans counts as phase, so the first scan is the
        // zero for the others.
        EXPECT_EQ(found.scan_offset_px[0], 0) << what;
    }
}

}  // namespace
}  // namespace tools::receiver_timing
