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

}  // namespace
