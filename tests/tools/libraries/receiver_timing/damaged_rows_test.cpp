#include "tools/libraries/receiver_timing/damaged_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "bench/radio_channel/channel_effects.h"
#include "bench/radio_channel/photographs.h"
#include "common/picture_layout.h"
#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/picture_io/picture_io.h"

namespace tools::receiver_timing {
namespace {

namespace picture = common::picture;
namespace channel = tools::radio_channel;

class DamagedRowsTest : public testing::Test {
protected:
    DamagedRowsTest() : m_key(key_recognition::decoy_keys(1, 9)[0]) {
        const auto photo = channel::photographs_in(channel::k_photograph_directory).at(4);
        m_plain = picture_of_image(channel::pictures_of_photograph(photo)[0]);
    }

    // The picture restored from the shuffled one after `ruin` did its
    // worst to the image sent.
    std::vector<std::uint8_t> restored_after(const std::function<void(RgbImage&)>& ruin) const {
        const std::vector<std::uint8_t> received =
            channel::received_picture(common::shuffle_picture(m_plain, m_key), [&ruin](const RgbImage& image) {
                RgbImage ruined = image;
                ruin(ruined);
                return ruined;
            });
        return common::apply_key(received, m_key, common::KeyDirection::restore);
    }

    // The restored lines that came from stored rows [first, last].
    std::vector<std::size_t> lines_of_rows(std::size_t first, std::size_t last) const {
        std::vector<std::size_t> lines;
        for (std::size_t n = 0; n < picture::k_line_count; ++n) {
            const std::size_t row = m_key.destination[n] / 3;
            if (row >= first && row <= last) {
                lines.push_back(n);
            }
        }
        return lines;
    }

    common::ShuffleKey m_key;
    std::vector<std::uint8_t> m_plain;
};

TEST_F(DamagedRowsTest, FindsTheRowsOfAFadeOverTheirWholeWidth) {
    std::mt19937 engine(4);
    // Image rows 100 to 103, sent one after the other, are noise: stored
    // rows 152 to 155.
    const auto damaged = find_damaged_rows(restored_after([&engine](RgbImage& image) {
        for (std::size_t y = 100; y <= 103; ++y) {
            for (std::size_t i = 0; i < 3 * image.width; ++i) {
                image.pixel(0, y)[i] = static_cast<std::uint8_t>(engine());
            }
        }
    }), m_key);
    EXPECT_EQ(damaged.rows_rebuilt, 4U);
    EXPECT_EQ(damaged.rows_lost, 0U);
    std::size_t spans = 0;
    for (const LostSpan& span : damaged.lost) {
        spans += span.empty() ? 0 : 1;
    }
    EXPECT_EQ(spans, 12U);
    for (const std::size_t line : lines_of_rows(152, 155)) {
        EXPECT_EQ(damaged.lost[line].begin, 0) << line;
        EXPECT_EQ(damaged.lost[line].end, 320) << line;
    }
}

TEST_F(DamagedRowsTest, FindsTheSpanOfAStampAndLeavesALongLossAlone) {
    // White strokes outlined in black, as text is stamped, over columns 40
    // to 99 of image rows 30 to 36: stored rows 219 to 225, the blocks of
    // 32 pixels from 32 to 127.
    const auto stamp = find_damaged_rows(restored_after([](RgbImage& image) {
        for (std::size_t y = 30; y <= 36; ++y) {
            for (std::size_t x = 40; x < 100; ++x) {
                const std::uint8_t level = (x / 2 + y) % 2 == 0 ? 255 : 0;
                image.set(x, y, {level, level, level});
            }
        }
    }), m_key);
    EXPECT_EQ(stamp.rows_rebuilt, 7U);
    for (const std::size_t line : lines_of_rows(219, 225)) {
        // A mirrored line holds the span at the other end.
        EXPECT_EQ(stamp.lost[line].begin, m_key.reversed[line] ? 320 - 128 : 32) << line;
        EXPECT_EQ(stamp.lost[line].end, m_key.reversed[line] ? 320 - 32 : 128) << line;
    }
    // The last 40 rows sent lost: far more than a fade, left as they came.
    std::mt19937 engine(5);
    const auto cut = find_damaged_rows(restored_after([&engine](RgbImage& image) {
        for (std::size_t y = 216; y < 256; ++y) {
            for (std::size_t i = 0; i < 3 * image.width; ++i) {
                image.pixel(0, y)[i] = static_cast<std::uint8_t>(engine());
            }
        }
    }), m_key);
    EXPECT_EQ(cut.rows_rebuilt, 0U);
    EXPECT_EQ(cut.rows_lost, 40U);
}

}  // namespace
}  // namespace tools::receiver_timing
