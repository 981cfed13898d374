#include "tools/libraries/key_recognition/key_recognition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <stdexcept>

#include "tests/support/tools_fixtures.h"
#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/key_recognition/naturalness.h"
#include "tools/libraries/key_recognition/received_lines.h"
#include "common/shuffle_key.h"

namespace {

using common::ShuffleKey;
using tools::key_recognition::KeyRecogniser;
using tools::key_recognition::neighbour_difference;
using tools::key_recognition::ReceivedLines;
using tools::key_recognition::Verdict;
using tools_fixtures::k_picture_bytes;
using tools_fixtures::line_offset;

using Picture = std::vector<std::uint8_t>;

Picture blank_picture(std::uint8_t value) {
    Picture picture(k_picture_bytes, value);
    std::fill_n(picture.begin(), 18, std::uint8_t{0});
    return picture;
}

// A picture with what a photograph has and a wrong key destroys: every plane
// changes slowly from row to row and along the row, and the three planes
// differ from each other. Bright hills and dark valleys of different sizes,
// with a little fine texture.
Picture landscape_picture() {
    Picture picture = blank_picture(0);
    for (std::size_t n = 0; n < tools_fixtures::k_lines; ++n) {
        const double y = static_cast<double>(n / 3);
        const double plane = static_cast<double>(n % 3);
        for (std::size_t column = 0; column < 320; ++column) {
            const double x = static_cast<double>(column);
            const double value = 120 + 50 * std::sin(x / (23 + 9 * plane) + y / 37) +
                                 40 * std::cos(y / (11 + 5 * plane) - x / 51) + 8 * std::sin(x * 0.7 + y * 0.3) +
                                 20 * plane;
            picture[line_offset(n, column)] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
        }
    }
    return picture;
}

ShuffleKey identity_key() {
    ShuffleKey key;
    for (std::size_t n = 0; n < key.destination.size(); ++n) {
        key.destination[n] = static_cast<std::uint16_t>(n);
    }
    return key;
}

// The station's keys for these tests; the recogniser draws its decoys from
// another seed.
std::vector<ShuffleKey> station_keys(std::size_t count) {
    return tools::key_recognition::decoy_keys(count, 777);
}

ShuffleKey key_not_held() { return tools::key_recognition::decoy_keys(1, 778)[0]; }

Picture with_noise(Picture picture, double sigma) {
    if (sigma == 0.0) {
        return picture;
    }
    std::mt19937 engine(5);
    std::normal_distribution<double> noise(0.0, sigma);
    for (std::size_t offset = 18; offset < picture.size(); ++offset) {
        picture[offset] = static_cast<std::uint8_t>(std::clamp(std::lround(picture[offset] + noise(engine)), 0L, 255L));
    }
    return picture;
}

TEST(ReceivedLines, HoldsEachLineForwardAndBackward) {
    const std::string distinct = test_support::distinct_picture();
    const Picture picture(distinct.begin(), distinct.end());
    const ReceivedLines lines(picture);
    for (const std::size_t n : {0UL, 1UL, 2UL, 3UL, 400UL, 767UL}) {
        SCOPED_TRACE(n);
        const auto forward = lines.line(n, false);
        const auto backward = lines.line(n, true);
        for (const std::size_t x : {0UL, 1UL, 160UL, 319UL}) {
            EXPECT_EQ(forward[x], picture[line_offset(n, x)]);
            EXPECT_EQ(backward[x], picture[line_offset(n, 319 - x)]);
        }
    }
}

TEST(ReceivedLines, CallsALineFlatWhenItsBytesLieWithinTwoLevels) {
    struct Case {
        std::string_view name;
        std::uint8_t low, high;  // byte 100 of line 7 is `high`, every other byte `low`
        bool flat;
    };
    const Case cases[] = {
        {"all one value", 40, 40, true},
        {"two levels apart", 40, 42, true},
        {"three levels apart", 40, 43, false},
        {"white and black", 255, 0, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Picture picture = blank_picture(test.low);
        picture[line_offset(7, 100)] = test.high;
        const ReceivedLines lines(picture);
        EXPECT_EQ(lines.is_flat(7), test.flat);
        EXPECT_TRUE(lines.is_flat(8));
    }
}

TEST(ReceivedLines, RefusesAPictureOfAnotherSize) {
    const Picture short_picture(k_picture_bytes - 1, 0);
    EXPECT_THROW(ReceivedLines{short_picture}, std::invalid_argument);
}

TEST(ReceivedLines, SameUnderEveryKeyOnlyWhenAllLinesAreOneSymmetricLine) {
    struct Case {
        std::string_view name;
        Picture picture;
        bool same;
    };
    Picture one_byte_off = blank_picture(128);
    one_byte_off[line_offset(500, 7)] = 129;
    Picture coloured = blank_picture(128);
    for (std::size_t column = 0; column < 320; ++column) {
        for (std::size_t row = 0; row < 256; ++row) {
            coloured[line_offset(3 * row, column)] = 30;  // every pixel the same dark orange
        }
    }
    Picture ramp = blank_picture(0);
    for (std::size_t n = 0; n < tools_fixtures::k_lines; ++n) {
        for (std::size_t column = 0; column < 320; ++column) {
            ramp[line_offset(n, column)] = static_cast<std::uint8_t>(column / 2);  // the same line everywhere
        }
    }
    Picture symmetric = blank_picture(0);
    for (std::size_t n = 0; n < tools_fixtures::k_lines; ++n) {
        for (std::size_t column = 0; column < 320; ++column) {
            symmetric[line_offset(n, column)] = static_cast<std::uint8_t>(std::min(column, 319 - column));
        }
    }
    const Case cases[] = {
        {"flat grey", blank_picture(128), true},
        {"flat black", blank_picture(0), true},
        {"one symmetric line everywhere", symmetric, true},
        {"one byte differs", one_byte_off, false},
        {"one flat colour: the planes differ", coloured, false},
        {"one line everywhere, but not symmetric", ramp, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ReceivedLines(test.picture).same_under_every_key(), test.same);
    }
}

// Line n holds the value n mod 256 in every byte, so each line and the same
// plane of the next row differ by 3, except where the value wraps: lines 253
// to 255 and 509 to 511 against 0 to 2, a difference of 253. 765 pairs:
// (759 * 3 + 6 * 253) / 765 = 3795 / 765.
TEST(NeighbourDifference, IsTheMeanDifferenceBetweenEachLineAndTheSamePlaneOfTheNextRow) {
    Picture picture = blank_picture(0);
    for (std::size_t n = 0; n < tools_fixtures::k_lines; ++n) {
        for (std::size_t column = 0; column < 320; ++column) {
            picture[line_offset(n, column)] = static_cast<std::uint8_t>(n % 256);
        }
    }
    EXPECT_DOUBLE_EQ(neighbour_difference(ReceivedLines(picture), identity_key()), 3795.0 / 765.0);
}

// Every row holds one pseudo-random line, the odd rows moved along it by
// `offset` bytes: aligned, neighbours are equal.
TEST(NeighbourDifference, ForgivesNeighboursOffsetByUpToSixPixels) {
    std::mt19937 engine(9);
    std::vector<std::uint8_t> pattern(360);
    for (std::uint8_t& value : pattern) {
        value = static_cast<std::uint8_t>(engine() & 0xFF);
    }
    for (const int offset : {0, 1, 3, 6, 7, 10}) {
        SCOPED_TRACE(offset);
        Picture picture = blank_picture(0);
        for (std::size_t n = 0; n < tools_fixtures::k_lines; ++n) {
            const std::size_t start = 20 + ((n / 3) % 2 == 1 ? static_cast<std::size_t>(offset) : 0);
            for (std::size_t column = 0; column < 320; ++column) {
                picture[line_offset(n, column)] = pattern[start + column];
            }
        }
        const double figure = neighbour_difference(ReceivedLines(picture), identity_key());
        if (offset <= tools::key_recognition::k_largest_offset) {
            EXPECT_EQ(figure, 0.0);
        } else {
            EXPECT_GT(figure, 20.0);
        }
    }
}

// The upper half repeats one pseudo-random row, the lower half is black, as
// a receiver saves a picture whose signal was lost halfway: every pair
// within a half is equal, and the three pairs where the halves meet (a flat
// line beside a picture line) do not count.
TEST(NeighbourDifference, LeavesOutPairsOfAFlatLineAndAPictureLine) {
    std::mt19937 engine(11);
    std::vector<std::uint8_t> row(960);
    for (std::uint8_t& value : row) {
        value = static_cast<std::uint8_t>(64 + engine() % 128);
    }
    Picture picture = blank_picture(0);
    for (std::size_t r = 0; r < 128; ++r) {
        std::copy(row.begin(), row.end(), picture.begin() + 18 + static_cast<std::ptrdiff_t>(960 * r));
    }
    EXPECT_EQ(neighbour_difference(ReceivedLines(picture), identity_key()), 0.0);
}

// The figure of a key on a picture shuffled with it (by the shuffler, which
// knows nothing of the recogniser) is the figure of the plain picture: the
// key's lines are read in the places and directions the restore gives them.
TEST(NeighbourDifference, ReadsTheRestoredPictureThroughTheKey) {
    const Picture plain = landscape_picture();
    const double plain_figure = neighbour_difference(ReceivedLines(plain), identity_key());
    for (const ShuffleKey& key : station_keys(3)) {
        const Picture shuffled = common::shuffle_picture(plain, key);
        EXPECT_DOUBLE_EQ(neighbour_difference(ReceivedLines(shuffled), key), plain_figure);
    }
    EXPECT_LT(plain_figure, 10.0);
}

TEST(DecoyKeys, AreKeysOfTheirOwnRepeatedForTheSameSeed) {
    const auto keys = tools::key_recognition::decoy_keys(4, 42);
    ASSERT_EQ(keys.size(), 4U);
    for (const ShuffleKey& key : keys) {
        const std::set<std::uint16_t> places(key.destination.begin(), key.destination.end());
        EXPECT_EQ(places.size(), 768U);
        EXPECT_EQ(*places.rbegin(), 767U);
        const auto mirrored = std::count(key.reversed.begin(), key.reversed.end(), true);
        EXPECT_GT(mirrored, 300);
        EXPECT_LT(mirrored, 468);
    }
    EXPECT_NE(keys[0].destination, keys[1].destination);
    const auto again = tools::key_recognition::decoy_keys(4, 42);
    EXPECT_EQ(again[3].destination, keys[3].destination);
    EXPECT_EQ(again[3].reversed, keys[3].reversed);
    EXPECT_NE(tools::key_recognition::decoy_keys(1, 43)[0].destination, keys[0].destination);
}

TEST(KeyRecogniser, FindsTheKeyThatShuffledThePictureAndNoKeyWhenItIsAbsent) {
    struct Case {
        std::string_view name;
        std::size_t key_count;
        std::optional<std::size_t> shuffled_with;  // none: a key the station does not hold
        double noise_sigma;
        bool half_received = false;  // the lower half of the rows black, as when the signal was lost
    };
    const Case cases[] = {
        {"one key, the right one", 1, 0, 0},
        {"one key, not the right one", 1, std::nullopt, 0},
        {"two keys, the second", 2, 1, 0},
        {"twenty keys, the fourteenth", 20, 13, 0},
        {"twenty keys, none the right one", 20, std::nullopt, 0},
        {"twenty keys, the last, through noise of sigma 25", 20, 19, 25},
        {"twenty keys, none, through noise of sigma 25", 20, std::nullopt, 25},
        {"twenty keys, the third, half received", 20, 2, 0, true},
        {"twenty keys, none, half received", 20, std::nullopt, 0, true},
        // Among many keys only a few are measured in full.
        {"three hundred keys, the 217th", 300, 216, 0},
        {"three hundred keys, none the right one", 300, std::nullopt, 0},
        {"three hundred keys, the first, through noise of sigma 25", 300, 0, 25},
        {"three hundred keys, none, through noise of sigma 25", 300, std::nullopt, 25},
        {"three hundred keys, the last, half received", 300, 299, 0, true},
        {"three hundred keys, none, half received", 300, std::nullopt, 0, true},
    };
    const KeyRecogniser recogniser;
    const Picture plain = landscape_picture();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto keys = station_keys(test.key_count);
        const ShuffleKey& used = test.shuffled_with ? keys[*test.shuffled_with] : key_not_held();
        Picture sent = plain;
        if (test.half_received) {
            std::fill(sent.begin() + 18 + 128 * 960, sent.end(), std::uint8_t{0});
        }
        const Picture received = with_noise(common::shuffle_picture(sent, used), test.noise_sigma);
        const auto recognition = recogniser.recognise(received, keys);
        ASSERT_EQ(recognition.figures.size(), test.key_count);
        if (test.shuffled_with) {
            EXPECT_EQ(recognition.verdict, Verdict::key_found);
            EXPECT_EQ(recognition.best, *test.shuffled_with);
            EXPECT_GT(recognition.margin, 10.0);
        } else {
            EXPECT_EQ(recognition.verdict, Verdict::no_key_fits);
            EXPECT_LT(recognition.margin, 3.0);
        }
        EXPECT_EQ(recognition.runner_up.has_value(), test.key_count > 1);
        ASSERT_EQ(recognition.measured_in_full.size(), test.key_count);
        EXPECT_TRUE(recognition.measured_in_full[recognition.best]);
        const auto measured = static_cast<std::size_t>(
            std::count(recognition.measured_in_full.begin(), recognition.measured_in_full.end(), true));
        EXPECT_EQ(measured == test.key_count, test.key_count <= 64) << measured << " measured in full";
        if (recognition.runner_up) {
            EXPECT_TRUE(recognition.measured_in_full[*recognition.runner_up]);
            EXPECT_NE(*recognition.runner_up, recognition.best);
            EXPECT_LE(recognition.figures[recognition.best], recognition.figures[*recognition.runner_up]);
            EXPECT_LE(recognition.nearest_wrong_figure, recognition.figures[*recognition.runner_up]);
        }
    }
}

TEST(KeyRecogniser, SaysAFlatPictureIsTheSameUnderEveryKey) {
    const KeyRecogniser recogniser;
    const auto recognition = recogniser.recognise(blank_picture(90), station_keys(3));
    EXPECT_EQ(recognition.verdict, Verdict::same_under_every_key);
    EXPECT_EQ(recognition.best, 0U);
    EXPECT_EQ(recognition.figures.size(), 3U);
}

TEST(KeyRecogniser, NeedsACandidate) {
    const KeyRecogniser recogniser;
    EXPECT_THROW(recogniser.recognise(landscape_picture(), {}), std::invalid_argument);
}

}  // namespace
