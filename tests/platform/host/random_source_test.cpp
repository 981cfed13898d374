#include "platform/host/random_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(RandomSource, FiftyThreeTopBitsMakeTheNumber) {
    struct Case {
        std::uint64_t bits;
        double expected;
    };
    const Case cases[] = {
        {0, 0.0},
        {0x7FF, 0.0},                                   // the 11 low bits are not used
        {std::uint64_t{1} << 11, 0x1.0p-53},            // the lowest bit used
        {std::uint64_t{1} << 63, 0.5},
        {~std::uint64_t{0}, 1.0 - 0x1.0p-53},           // the largest: never 1
        {std::uint64_t{3} << 62, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(platform::unit_interval_from_bits(c.bits), c.expected);
    }
}

TEST(RandomSource, SystemNumbersAreUniformInTheHalfOpenInterval) {
    platform::SystemRandomSource source;
    constexpr int count = 100'000;
    double sum = 0;
    int below_half = 0;
    bool uses_low_bits = false;
    std::set<double> distinct;
    for (int i = 0; i < count; ++i) {
        double value = source.next();
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        sum += value;
        below_half += value < 0.5;
        distinct.insert(value);
        // A number made of 32 random bits only would be a whole multiple of 2^-32.
        double scaled = std::ldexp(value, 32);
        uses_low_bits = uses_low_bits || scaled != std::floor(scaled);
    }
    // Both bounds lie more than ten standard deviations away.
    EXPECT_NEAR(sum / count, 0.5, 0.01);
    EXPECT_NEAR(below_half, count / 2, 1600);
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(count));
    EXPECT_TRUE(uses_low_bits);
}

TEST(RandomSource, TwoSourcesDoNotRepeatEachOther) {
    platform::SystemRandomSource first;
    platform::SystemRandomSource second;
    int equal = 0;
    for (int i = 0; i < 1000; ++i) {
        equal += first.next() == second.next();
    }
    EXPECT_EQ(equal, 0) << "no seed to share: each source draws its own numbers";
}

}  // namespace
