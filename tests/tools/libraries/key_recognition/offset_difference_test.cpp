#include "tools/libraries/key_recognition/offset_difference.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

namespace tools::key_recognition {
namespace {

using Line = std::array<std::uint8_t, common::picture::k_line_bytes>;

// Every form the build has, by name.
std::vector<std::pair<const char*, LeastOffsetDifference>> forms() {
    std::vector<std::pair<const char*, LeastOffsetDifference>> all{{"bytewise", least_offset_difference_bytewise}};
#if defined(__x86_64__) && defined(__GNUC__)
    all.emplace_back("sse2", least_offset_difference_sse2);
    if (avx2_available()) {
        all.emplace_back("avx2", least_offset_difference_avx2);
    }
#endif
    return all;
}

TEST(LeastOffsetDifference, IsTheSmallestSumOfDifferencesOverTheOffsets) {
    // upper: 0 everywhere but 10 at x = 100; lower: the same one place to the
    // right, and one byte of 7 at x = 200. At offset +1 the tens meet, and
    // only the 7 is left (against upper's 0 at x = 199).
    Line upper{};
    Line lower{};
    upper[100] = 10;
    lower[101] = 10;
    lower[200] = 7;
    for (const auto& [name, form] : forms()) {
        EXPECT_EQ(form(upper.data(), lower.data()), 7u) << name;
    }
    // Bytes outside the middle 304 (x < 8, x >= 312) and beyond any offset's
    // reach count for nothing: at offset 0 the 255s at x = 0 and 319 of
    // upper meet no byte compared.
    Line edges{};
    edges[0] = 255;
    edges[319] = 255;
    for (const auto& [name, form] : forms()) {
        EXPECT_EQ(form(edges.data(), Line{}.data()), 0u) << name;
    }
}

TEST(SumOfDifferences16, AddsTheDistanceOfEachByte) {
    // 0, 1, ..., 15 against 15, 14, ..., 0: |2i - 15| summed is
    // 2 x (15 + 13 + 11 + 9 + 7 + 5 + 3 + 1) = 128; 255 against 0 is 255.
    std::array<std::uint8_t, 16> rising{};
    std::array<std::uint8_t, 16> falling{};
    for (std::size_t i = 0; i < 16; ++i) {
        rising[i] = static_cast<std::uint8_t>(i);
        falling[i] = static_cast<std::uint8_t>(15 - i);
    }
    EXPECT_EQ(sum_of_differences_16(rising.data(), falling.data()), 128u);
    std::array<std::uint8_t, 16> one_full{};
    one_full[9] = 255;
    EXPECT_EQ(sum_of_differences_16(one_full.data(), std::array<std::uint8_t, 16>{}.data()), 255u);
}

TEST(LeastOffsetDifference, EveryFormGivesTheSameFigure) {
    std::mt19937 random(20261226);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        Line upper{};
        Line lower{};
        for (std::size_t x = 0; x < upper.size(); ++x) {
            upper[x] = static_cast<std::uint8_t>(byte(random));
            // Half the rounds the lower line is the upper one moved and
            // disturbed a little, so that one offset stands out.
            lower[x] = round % 2 == 0 ? static_cast<std::uint8_t>(byte(random))
                                      : static_cast<std::uint8_t>((upper[(x + 3) % upper.size()] + byte(random) % 5) & 0xFF);
        }
        const std::uint32_t expected = least_offset_difference_bytewise(upper.data(), lower.data());
        for (const auto& [name, form] : forms()) {
            EXPECT_EQ(form(upper.data(), lower.data()), expected) << name << " in round " << round;
        }
        EXPECT_EQ(least_offset_difference()(upper.data(), lower.data()), expected);
    }
}

}  // namespace
}  // namespace tools::key_recognition
