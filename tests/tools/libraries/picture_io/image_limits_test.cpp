#include "tools/libraries/picture_io/image_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/core/dos_error.h"
#include "tests/support/external_images.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tools/libraries/picture_io/bmp_image.h"
#include "tools/libraries/picture_io/jpeg_rgb.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/picture_io/png_rgb.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

void put_u16(Bytes& bytes, std::size_t offset, std::size_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(Bytes& bytes, std::size_t offset, std::size_t value) {
    put_u16(bytes, offset, value & 0xFFFF);
    put_u16(bytes, offset + 2, value >> 16);
}

// A TGA file of width x height pixels: its header, and pixels only when
// `with_pixels` (a refusal by size comes before the pixels are looked for).
Bytes tga_file(std::size_t width, std::size_t height, bool with_pixels) {
    Bytes file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(width & 0xFF),
                  static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(height & 0xFF),
                  static_cast<std::uint8_t>(height >> 8), 24, 0x20};
    if (with_pixels) {
        file.resize(file.size() + width * height * 3, 0x55);
    }
    return file;
}

// A 24-bit BMP file of width x height pixels with a 40-byte info header,
// its rows bottom-up and padded to four bytes; the rows are there only when
// `with_pixels` (the reader judges the size before it looks for them).
Bytes bmp_file(std::size_t width, std::size_t height, bool with_pixels) {
    Bytes file(54, 0);
    file[0] = 'B';
    file[1] = 'M';
    put_u32(file, 10, 54);      // the pixels begin after the headers
    put_u32(file, 14, 40);      // info header of 40 bytes
    put_u32(file, 18, width);
    put_u32(file, 22, height);  // positive: bottom-up
    put_u16(file, 26, 1);       // one plane
    put_u16(file, 28, 24);      // 24 bits a pixel, compression 0
    if (with_pixels) {
        file.resize(file.size() + (width * 3 + 3) / 4 * 4 * height, 0x55);
    }
    put_u32(file, 2, file.size());
    return file;
}

// A PNG file whose header says width x height grey pixels; its image data
// holds the rows only when `with_pixels`, else one row's filter byte for
// each row (libpng checks the size before it reads a row).
Bytes png_file(std::uint32_t width, std::uint32_t height, bool with_pixels) {
    return bytes_of(tools_fixtures::make_png(
        {width, height, 8, 0, with_pixels ? std::string(std::size_t{width} * height, '\x55') : std::string(), ""}));
}

TEST(ImageLimits, AdmitAnImageWithinBothLimits) {
    const tools::ImageLimits limits{.side = 4, .pixels = 8};
    struct Case {
        std::size_t width, height;
        bool admitted;
    };
    for (const Case& test : {Case{4, 2, true}, Case{2, 4, true}, Case{1, 1, true}, Case{5, 1, false},
                             Case{1, 5, false}, Case{3, 3, false}}) {
        SCOPED_TRACE(testing::Message() << test.width << " x " << test.height);
        EXPECT_EQ(limits.admit(test.width, test.height), test.admitted);
    }
}

// A side beyond its limit is named first; an image whose sides fit has too
// many pixels in all. The limits are written in figures grouped by threes.
TEST(ImageLimits, RefusalNamesTheLimitTheImageBreaks) {
    struct Case {
        tools::ImageLimits limits;
        std::size_t width, height;
        std::string_view refusal;
    };
    const Case cases[] = {
        {{.side = 4, .pixels = 8}, 3, 3, "an image of 3 x 3 pixels is too large (at most 8 pixels in all)"},
        {{.side = 4, .pixels = 8}, 5, 1, "an image of 5 x 1 pixels is too large (at most 4 pixels a side)"},
        {{.side = 4, .pixels = 8}, 1, 5, "an image of 1 x 5 pixels is too large (at most 4 pixels a side)"},
        {{.side = 4, .pixels = 8}, 9, 9, "an image of 9 x 9 pixels is too large (at most 4 pixels a side)"},
        {{.side = 999, .pixels = 1000}, 1000, 1, "an image of 1000 x 1 pixels is too large (at most 999 pixels a side)"},
        {{.side = 999, .pixels = 1000}, 999, 2,
         "an image of 999 x 2 pixels is too large (at most 1,000 pixels in all)"},
        {{.side = 100'000, .pixels = 1'234'567}, 2000, 2000,
         "an image of 2000 x 2000 pixels is too large (at most 1,234,567 pixels in all)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.refusal);
        EXPECT_FALSE(test.limits.admit(test.width, test.height));
        EXPECT_EQ(test.limits.refusal(test.width, test.height), test.refusal);
    }
}

// The tools' own: 16384 a side, 64 Mi pixels (a 40-megapixel photo fits).
TEST(ImageLimits, TheToolsReadAtMost16384PixelsASideAnd64MebipixelsInAll) {
    struct Case {
        std::size_t width, height;
        std::string_view refusal;  // empty: it fits
    };
    const Case cases[] = {
        {16384, 1, ""},
        {1, 16384, ""},
        {16384, 4096, ""},  // 67,108,864 pixels
        {7728, 5152, ""},   // a photo of 40 megapixels
        {16385, 100, "an image of 16385 x 100 pixels is too large (at most 16,384 pixels a side)"},
        {100, 16385, "an image of 100 x 16385 pixels is too large (at most 16,384 pixels a side)"},
        {16384, 4097, "an image of 16384 x 4097 pixels is too large (at most 67,108,864 pixels in all)"},
        {8193, 8192, "an image of 8193 x 8192 pixels is too large (at most 67,108,864 pixels in all)"},
        {8192, 8193, "an image of 8192 x 8193 pixels is too large (at most 67,108,864 pixels in all)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.width << " x " << test.height);
        EXPECT_EQ(tools::k_image_limits.admit(test.width, test.height), test.refusal.empty());
        if (!test.refusal.empty()) {
            EXPECT_EQ(tools::k_image_limits.refusal(test.width, test.height), test.refusal);
        }
    }
}

// A 16 x 8 JPEG from PIL, and the same with the size in its frame header
// changed to width x height (the decoder reads the size before any pixel).
class ImageReaderLimits : public testing::Test {
protected:
    void SetUp() override {
        tools_fixtures::run_pil(m_directory.path(),
                                "Image.new('RGB', (16, 8), (200, 40, 90)).save('small.jpg', quality=90)\n");
        m_jpeg = bytes_of(test_support::read_file(m_directory.path() / "small.jpg"));
    }
    Bytes jpeg_file(std::uint16_t width, std::uint16_t height) const {
        Bytes file = m_jpeg;
        // Baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
        const Bytes marker = {0xFF, 0xC0};
        const auto frame = std::search(file.begin(), file.end(), marker.begin(), marker.end());
        EXPECT_NE(frame, file.end());
        frame[5] = static_cast<std::uint8_t>(height >> 8);
        frame[6] = static_cast<std::uint8_t>(height & 0xFF);
        frame[7] = static_cast<std::uint8_t>(width >> 8);
        frame[8] = static_cast<std::uint8_t>(width & 0xFF);
        return file;
    }
    test_support::ScopedTempDir m_directory;
    Bytes m_jpeg;
};

// Every reader refuses, by its own message, an image larger than the limits
// it is given (the tools' own unless told), from the size its header
// declares; and reads one within them.
TEST_F(ImageReaderLimits, EveryReaderRefusesAnImageBeyondItsLimits) {
    using Reader = std::function<tools::RgbImage(const Bytes&, const tools::ImageLimits&)>;
    const Reader png = [](const Bytes& file, const tools::ImageLimits& limits) {
        return tools::decode_png(file, "T", limits);
    };
    const Reader jpeg = [](const Bytes& file, const tools::ImageLimits& limits) {
        return tools::decode_jpeg(file, "T", limits);
    };
    const Reader tga = [](const Bytes& file, const tools::ImageLimits& limits) {
        return tools::decode_tga(file, "T", limits);
    };
    const Reader bmp = [](const Bytes& file, const tools::ImageLimits& limits) {
        return tools::decode_bmp(file, "T", limits);
    };
    const tools::ImageLimits small{.side = 16, .pixels = 128};
    const tools::ImageLimits fewer{.side = 16, .pixels = 127};
    struct Case {
        std::string_view name;
        Reader reader;
        Bytes file;
        tools::ImageLimits limits;
        std::string_view message;  // empty: read
        std::string_view detail;
    };
    const std::string_view k_side_17x1 = "an image of 17 x 1 pixels is too large (at most 16 pixels a side)";
    const std::string_view k_side_1x17 = "an image of 1 x 17 pixels is too large (at most 16 pixels a side)";
    const std::string_view k_all_8x16 = "an image of 8 x 16 pixels is too large (at most 127 pixels in all)";
    const std::string_view k_all_16x8 = "an image of 16 x 8 pixels is too large (at most 127 pixels in all)";
    const std::string_view k_tools_side =
        "an image of 16385 x 1 pixels is too large (at most 16,384 pixels a side)";
    const std::string_view k_tools_side_8 =
        "an image of 16385 x 8 pixels is too large (at most 16,384 pixels a side)";
    const std::string_view k_tools_all =
        "an image of 8192 x 8193 pixels is too large (at most 67,108,864 pixels in all)";
    const Case cases[] = {
        {"PNG at the small limits", png, png_file(16, 8, true), small, "", ""},
        {"PNG wider than the small side", png, png_file(17, 1, true), small, "Unreadable PNG file", k_side_17x1},
        {"PNG with more than the small pixels", png, png_file(8, 16, false), fewer, "Unreadable PNG file",
         k_all_8x16},
        {"PNG of 16385 x 1 under the tools' limits", png, png_file(16385, 1, false), tools::k_image_limits,
         "Unreadable PNG file", k_tools_side},
        {"PNG of 8192 x 8193 under the tools' limits", png, png_file(8192, 8193, false), tools::k_image_limits,
         "Unreadable PNG file", k_tools_all},
        {"JPEG at the small limits", jpeg, m_jpeg, small, "", ""},
        {"JPEG taller than the small side", jpeg, jpeg_file(1, 17), small, "Unreadable JPEG file", k_side_1x17},
        {"JPEG with more than the small pixels", jpeg, m_jpeg, fewer, "Unreadable JPEG file", k_all_16x8},
        {"JPEG of 16385 x 8 under the tools' limits", jpeg, jpeg_file(16385, 8), tools::k_image_limits,
         "Unreadable JPEG file", k_tools_side_8},
        {"JPEG of 8192 x 8193 under the tools' limits", jpeg, jpeg_file(8192, 8193), tools::k_image_limits,
         "Unreadable JPEG file", k_tools_all},
        {"TGA at the small limits", tga, tga_file(16, 8, true), small, "", ""},
        {"TGA wider than the small side", tga, tga_file(17, 1, true), small, "Unsupported TGA file", k_side_17x1},
        {"TGA with more than the small pixels", tga, tga_file(8, 16, true), fewer, "Unsupported TGA file",
         k_all_8x16},
        {"TGA of 16385 x 1 under the tools' limits", tga, tga_file(16385, 1, false), tools::k_image_limits,
         "Unsupported TGA file", k_tools_side},
        {"TGA of 8192 x 8193 under the tools' limits", tga, tga_file(8192, 8193, false), tools::k_image_limits,
         "Unsupported TGA file", k_tools_all},
        {"BMP at the small limits", bmp, bmp_file(16, 8, true), small, "", ""},
        {"BMP wider than the small side", bmp, bmp_file(17, 1, true), small, "Unsupported BMP file", k_side_17x1},
        {"BMP with more than the small pixels", bmp, bmp_file(8, 16, true), fewer, "Unsupported BMP file",
         k_all_8x16},
        {"BMP of 16385 x 1 under the tools' limits", bmp, bmp_file(16385, 1, false), tools::k_image_limits,
         "Unsupported BMP file", k_tools_side},
        {"BMP of 8192 x 8193 under the tools' limits", bmp, bmp_file(8192, 8193, false), tools::k_image_limits,
         "Unsupported BMP file", k_tools_all},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            const tools::RgbImage image = test.reader(test.file, test.limits);
            EXPECT_TRUE(test.message.empty()) << "read";
            EXPECT_EQ(image.width * image.height, 128u);
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), test.message);
            EXPECT_EQ(error.operation(), "reading T");
            EXPECT_EQ(error.detail(), test.detail);
        }
    }
}

// The input reader decodes under the limits of its rules, fitting or not,
// and so does picture_image_from_file() under the limits it is given.
TEST_F(ImageReaderLimits, TheInputReaderReadsUnderItsRulesLimits) {
    const tools::ImageLimits small{.side = 16, .pixels = 127};
    const std::string_view too_large = "an image of 16 x 8 pixels is too large (at most 127 pixels in all)";
    for (const tools::ImageSize image_size : {tools::ImageSize::refuse, tools::ImageSize::fit}) {
        for (const Bytes& file : {png_file(16, 8, true), m_jpeg, tga_file(16, 8, true), bmp_file(16, 8, true)}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(image_size) << " " << static_cast<int>(file[0]));
            try {
                tools::picture_from_file(file, "the input picture", "IN",
                                         {.image_size = image_size, .limits = small});
                ADD_FAILURE() << "accepted";
            } catch (const platform::DosError& error) {
                // Without fitting a TGA file of another size is refused for its size alone.
                const bool tga_refused_for_size = image_size == tools::ImageSize::refuse && file[0] == 0;
                EXPECT_EQ(error.detail() == too_large, !tga_refused_for_size) << error.detail();
            }
            if (file[0] != 0) {
                try {
                    tools::picture_image_from_file(file, "the image", image_size, small);
                    ADD_FAILURE() << "accepted";
                } catch (const platform::DosError& error) {
                    EXPECT_EQ(error.detail(), too_large);
                }
            }
        }
    }
    for (const Bytes& file : {png_file(16, 8, true), m_jpeg, tga_file(16, 8, true), bmp_file(16, 8, true)}) {
        SCOPED_TRACE(static_cast<int>(file[0]));
        const auto fitted = tools::picture_from_file(file, "the input picture", "IN",
                                                     {.image_size = tools::ImageSize::fit,
                                                      .limits = {.side = 16, .pixels = 128}});
        EXPECT_EQ(fitted.bytes.size(), 245'778u);
    }
}

}  // namespace
