/*
 * Checks the image error measures by comparing a small colour gradient with altered copies of
 * itself. mapped() changes every level by a gain and an offset, which the fitted measure should
 * undo; single spots and painted edges are changes it should not undo or should leave out.
 */
#include "bench/radio_channel/image_quality.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tools::radio_channel {
namespace {

// Levels peak at 167 red, 65 green and 148 blue, leaving room for the offsets the tests add.
RgbImage gradient() {
    RgbImage image(40, 10);
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            image.set(x, y, {static_cast<std::uint8_t>(50 + 3 * x), static_cast<std::uint8_t>(20 + 5 * y),
                             static_cast<std::uint8_t>(100 + x + y)});
        }
    }
    return image;
}

// The gain counts in halves: 2 keeps a level, 1 halves it and rounds down, so 167 with offset 10
// becomes 93. Results must stay within 0 to 255, as the cast would wrap them.
RgbImage mapped(const RgbImage& image, int gain, int offset) {
    RgbImage result = image;
    for (std::uint8_t& level : result.rgb) {
        level = static_cast<std::uint8_t>(gain * level / 2 + offset);
    }
    return result;
}

TEST(ImageQuality, EqualImagesDifferByNothing) {
    EXPECT_EQ(mean_absolute_error(gradient(), gradient()), 0);
    EXPECT_TRUE(std::isinf(psnr_db(gradient(), gradient())));
}

TEST(ImageQuality, ALevelShiftOfFiveGivesItsPsnr) {
    const RgbImage shifted = mapped(gradient(), 2, 5);
    EXPECT_DOUBLE_EQ(mean_absolute_error(gradient(), shifted), 5);
    EXPECT_NEAR(psnr_db(gradient(), shifted), 10 * std::log10(255.0 * 255.0 / 25), 1e-9);  // 34.15 dB
    // A gain and offset per colour undo it.
    EXPECT_GT(fitted_psnr_db(gradient(), shifted), 100);
}

TEST(ImageQuality, TheFitUndoesAGainButNotNoise) {
    const RgbImage halved = mapped(gradient(), 1, 10);
    EXPECT_LT(psnr_db(gradient(), halved), 20);
    EXPECT_GT(fitted_psnr_db(gradient(), halved), 40);  // what rounding the halves leaves
    RgbImage spotted = gradient();
    // One green level jumps from 45 to 255; no single gain and offset can match it and its
    // neighbours too.
    spotted.pixel(20, 5)[1] = 255;
    EXPECT_LT(fitted_psnr_db(gradient(), spotted), 50);
}

TEST(ImageQuality, EdgeColumnsAreLeftOut) {
    RgbImage edges = gradient();
    for (std::size_t y = 0; y < edges.height; ++y) {
        edges.set(0, y, {});
        edges.set(39, y, {255, 255, 255});
    }
    EXPECT_GT(mean_absolute_error(gradient(), edges), 0);
    EXPECT_EQ(mean_absolute_error(gradient(), edges, 1), 0);
    EXPECT_TRUE(std::isinf(psnr_db(gradient(), edges, 1)));
    // Leaving out 20 columns at either side of a 40-column image leaves nothing to compare.
    EXPECT_THROW(psnr_db(gradient(), edges, 20), std::invalid_argument);
}

}  // namespace
}  // namespace tools::radio_channel
