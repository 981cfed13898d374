// The sample picture the build draws into share/picmend/.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"

namespace {

using tools_fixtures::line_offset;

std::string sample() { return test_support::read_file(PICMEND_SAMPLE_PICTURE); }

std::string line_of(const std::string& picture, std::size_t n) {
    std::string line;
    for (std::size_t x = 0; x < 320; ++x) {
        line += picture[line_offset(n, x)];
    }
    return line;
}

// Pixel (x, y) as R, G, B; the file holds B, G, R with the bottom row first,
// as the cipher maps an image.
std::string rgb_at(const std::string& picture, std::size_t x, std::size_t y) {
    const std::size_t offset = 18 + 960 * (255 - y) + 3 * x;
    return {picture[offset + 2], picture[offset + 1], picture[offset]};
}

TEST(SamplePicture, IsAPictureWithTheBottomRowFirstHeader) {
    const std::string picture = sample();
    ASSERT_EQ(picture.size(), 245'778u);
    EXPECT_EQ(picture.substr(0, 18),
              std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x40\x01\x00\x01\x18\x00", 18));
}

// A misplaced line shows only if no two lines are alike, a mirrored one only
// if no line reads the same reversed.
TEST(SamplePicture, EveryLineIsUniqueAndReadsDifferentlyReversed) {
    const std::string picture = sample();
    ASSERT_EQ(picture.size(), 245'778u);
    std::set<std::string> lines;
    for (std::size_t n = 0; n < 768; ++n) {
        std::string line = line_of(picture, n);
        std::string reversed(line.rbegin(), line.rend());
        EXPECT_NE(line, reversed) << "line " << n;
        lines.insert(std::move(line));
    }
    EXPECT_EQ(lines.size(), 768u);
}

// The corner markers: a red triangle at the top left whose right angle is in
// the corner, nothing red at the mirrored places; the row strip at the right
// codes row y as red y, green 255 - y.
TEST(SamplePicture, MarksItsCornersAndRows) {
    const std::string picture = sample();
    ASSERT_EQ(picture.size(), 245'778u);
    EXPECT_EQ(rgb_at(picture, 5, 5), std::string("\xFF\x28\x28", 3));
    EXPECT_EQ(rgb_at(picture, 5, 26), std::string("\xFF\x28\x28", 3));
    EXPECT_NE(rgb_at(picture, 26, 26), std::string("\xFF\x28\x28", 3));
    EXPECT_NE(rgb_at(picture, 314, 5), std::string("\xFF\x28\x28", 3));
    EXPECT_NE(rgb_at(picture, 5, 250), std::string("\xFF\x28\x28", 3));
    for (std::size_t y : {0u, 1u, 100u, 255u}) {
        const std::string strip = rgb_at(picture, 310, y);
        EXPECT_EQ(static_cast<unsigned char>(strip[0]), y);
        EXPECT_EQ(static_cast<unsigned char>(strip[1]), 255 - y);
    }
}

// The maker draws the same bytes every time.
TEST(SamplePicture, IsTheSameOnEveryRun) {
    test_support::ScopedTempDir directory;
    test_support::ProcessOptions options;
    options.arguments = {(directory.path() / "again.tga").string()};
    const auto result = test_support::run_process(PICMEND_SAMPLE_MAKER, options);
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_TRUE(test_support::read_file(directory.path() / "again.tga") == sample());
}

}  // namespace
