#include "tools/libraries/picture_io/jpeg_rgb.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/dos_error.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/external_images.h"

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

class DecodeJpeg : public testing::Test {
protected:
    // A 16 x 8 JPEG from PIL: the left half (200, 40, 90), the right half
    // (20, 220, 120), quality 100 without chroma subsampling.
    void SetUp() override {
        tools_fixtures::run_pil(m_directory.path(),
                                "image = Image.new('RGB', (16, 8), (200, 40, 90))\n"
                                "image.paste((20, 220, 120), (8, 0, 16, 8))\n"
                                "image.save('colour.jpg', quality=100, subsampling=0)\n"
                                "image.convert('L').save('grey.jpg', quality=100)\n"
                                "image.convert('CMYK').save('cmyk.jpg', quality=100)\n");
    }
    std::vector<std::uint8_t> file(std::string_view name) const {
        return bytes_of(test_support::read_file(m_directory.path() / std::string(name)));
    }
    test_support::ScopedTempDir m_directory;
};

TEST_F(DecodeJpeg, ReadsColourAndGreyAsRgb) {
    struct Case {
        std::string_view name;
        std::array<int, 3> left, right;
    };
    // Grey is 0.299 R + 0.587 G + 0.114 B: 93 on the left, 149 on the right.
    const Case cases[] = {
        {"colour.jpg", {200, 40, 90}, {20, 220, 120}},
        {"grey.jpg", {93, 93, 93}, {149, 149, 149}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const tools::RgbImage image = tools::decode_jpeg(file(test.name), test.name);
        ASSERT_EQ(image.width, 16u);
        ASSERT_EQ(image.height, 8u);
        // Away from the edge between the halves, where the blocks ring.
        for (std::size_t y = 0; y < 8; ++y) {
            for (std::size_t channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(image.pixel(1, y)[channel], test.left[channel], 3) << y << " " << channel;
                EXPECT_NEAR(image.pixel(14, y)[channel], test.right[channel], 3) << y << " " << channel;
            }
        }
    }
}

TEST_F(DecodeJpeg, RefusesWhatItCannotReadWhole) {
    const std::vector<std::uint8_t> colour = file("colour.jpg");
    struct Case {
        std::string_view name;
        std::vector<std::uint8_t> file;
        std::string_view detail;
    };
    const Case cases[] = {
        {"no signature", bytes_of("GIF89a"), "no JPEG signature"},
        {"cut in the image data", {colour.begin(), colour.end() - 40}, "Premature end of JPEG file"},
        {"only the start marker", {0xFF, 0xD8, 0xFF}, ""},
        {"CMYK", file("cmyk.jpg"), "CMYK"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            tools::decode_jpeg(test.file, "T.JPG");
            ADD_FAILURE() << "accepted";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), "Unreadable JPEG file");
            EXPECT_EQ(error.operation(), "reading T.JPG");
            EXPECT_FALSE(error.detail().empty());
            EXPECT_NE(error.detail().find(test.detail), std::string::npos) << error.detail();
        }
    }
}

// The segments of a JPEG file that begin with the marker FF `marker`, each
// without its two length bytes, read up to the start of the scan.
std::vector<std::vector<std::uint8_t>> segments(const std::vector<std::uint8_t>& file, std::uint8_t marker) {
    std::vector<std::vector<std::uint8_t>> found;
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA;) {
        const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (file[at + 1] == marker) {
            found.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        }
        at += 2 + length;
    }
    return found;
}

// Read from the file's own segments: every component sampled once a pixel
// (4:4:4) in the frame header, and the quantisation tables of quality 95,
// libjpeg's standard tables scaled by 200 - 2 * 95 = 10 %: the luminance
// table's first entries 16 and 11 become (16 * 10 + 50) / 100 = 2 and
// (11 * 10 + 50) / 100 = 1, the chrominance table's 17 and 18 become 2 and 2.
TEST(EncodeJpeg, WritesQuality95WithoutChromaSubsampling) {
    tools::RgbImage image(16, 8);
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 16; ++x) {
            image.set(x, y, x < 8 ? tools::Rgb{200, 40, 90} : tools::Rgb{20, 220, 120});
        }
    }
    const std::vector<std::uint8_t> file = tools::encode_jpeg(image);
    ASSERT_TRUE(tools::has_jpeg_signature(file));
    const auto frames = segments(file, 0xC0);  // baseline frame header
    ASSERT_EQ(frames.size(), 1u);
    const auto& frame = frames[0];
    ASSERT_EQ(frame.size(), 15u);
    EXPECT_EQ(frame[1] << 8 | frame[2], 8);   // height
    EXPECT_EQ(frame[3] << 8 | frame[4], 16);  // width
    ASSERT_EQ(frame[5], 3);                   // components
    for (std::size_t component = 0; component < 3; ++component) {
        EXPECT_EQ(frame[6 + 3 * component + 1], 0x11) << component;  // sampled 1 x 1
    }
    // The two tables, each a byte of precision and id, then 64 values in zigzag order.
    const auto tables = segments(file, 0xDB);
    ASSERT_EQ(tables.size(), 2u);
    ASSERT_EQ(tables[0].size(), 65u);
    ASSERT_EQ(tables[1].size(), 65u);
    EXPECT_EQ(tables[0][0], 0);
    EXPECT_EQ(tables[0][1], 2);
    EXPECT_EQ(tables[0][2], 1);
    EXPECT_EQ(tables[1][0], 1);
    EXPECT_EQ(tables[1][1], 2);
    EXPECT_EQ(tables[1][2], 2);
    // And its pixels come back near what they were.
    const tools::RgbImage decoded = tools::decode_jpeg(file, "T.JPG");
    ASSERT_EQ(decoded.width, 16u);
    ASSERT_EQ(decoded.height, 8u);
    for (std::size_t channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(decoded.pixel(2, 3)[channel], image.pixel(2, 3)[channel], 3);
        EXPECT_NEAR(decoded.pixel(13, 3)[channel], image.pixel(13, 3)[channel], 3);
    }
}

}  // namespace
