#include "tools/libraries/picture_io/srgb_transfer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Light values worked out by hand from the transfer function.
TEST(SrgbTransfer, GivesTheRoundedByteOfTheTransferFunction) {
    struct Case {
        std::string_view name;
        double light;
        int byte;
    };
    const Case cases[] = {
        {"black", 0.0, 0},
        {"white", 1.0, 255},
        {"half the light: 1.055 * 0.5^(1 / 2.4) - 0.055 = 0.7354, 187.53", 0.5, 188},
        {"the linear part: 0.002 * 12.92 = 0.02584, 6.59", 0.002, 7},
        {"just below the linear part's end: 0.0031 * 12.92 * 255 = 10.21", 0.0031, 10},
        {"more than white (a sum of weights a little above 1)", 1.0000000000000002, 255},
        {"less than black", -1e-300, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(tools::srgb_byte_by_formula(test.light), test.byte);
        EXPECT_EQ(tools::srgb_byte(test.light), test.byte);
    }
}

// Where the formula's byte steps from b - 1 to b, the light is about the
// linear value of the sRGB value (b - 0.5) / 255, which the inverse function
// gives; the lookup must agree with the formula on every double near there,
// and on an even spread of light values between.
TEST(SrgbTransfer, TheLookupGivesTheFormulasByteForEveryLightValue) {
    const auto linear_of = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    int disagreements = 0;
    for (int byte = 1; byte <= 255; ++byte) {
        double light = linear_of((byte - 0.5) / 255.0);
        for (int step = 0; step < 2000; ++step) {
            light = std::nextafter(light, 0.0);
        }
        for (int step = 0; step < 4000; ++step, light = std::nextafter(light, 1.0)) {
            disagreements += tools::srgb_byte(light) != tools::srgb_byte_by_formula(light) ? 1 : 0;
        }
    }
    constexpr int k_spread = 1'000'000;
    for (int index = 0; index <= k_spread; ++index) {
        const double light = static_cast<double>(index) / k_spread;
        disagreements += tools::srgb_byte(light) != tools::srgb_byte_by_formula(light) ? 1 : 0;
    }
    EXPECT_EQ(disagreements, 0);
}

}  // namespace
