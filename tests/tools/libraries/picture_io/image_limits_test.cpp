#include "tools/libraries/picture_io/rgb_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/core/dos_error.h"
#include "tests/support/external_images.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tools/libraries/picture_io/jpeg_rgb.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/picture_io/png_rgb.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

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

// A PNG file whose header says width x height grey pixels; its image data
// holds the rows only when `with_pixels`, else one row's filter byte for
// each row (libpng checks the size before it reads a row).
Bytes png_file(std::uint32_t width, std::uint32_t height, bool with_pixels) {
    return bytes_of(tools_fixtures::make_png(
        {width, height, 8, 0, with_pixels ? std::string(std::size_t{width} * height, '\x55') : std::string(), ""}));
}

// A 16 x 8 JPEG from PIL, and the same with the size in its frame header
// changed to width x height (the decoder reads the size before any pixel).
class ImageLimits : public testing::Test {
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

TEST_F(ImageLimits, AdmitAnImageWithinBothLimits) {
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
    EXPECT_EQ(limits.refusal(3, 3),
              "an image of 3 x 3 pixels is too large to read (at most 4 pixels a side and 8 in all)");
    // The tools' own: 16384 a side, 64 Mi pixels (a 40-megapixel photo fits).
    EXPECT_TRUE(tools::k_image_limits.admit(7728, 5152));
    EXPECT_TRUE(tools::k_image_limits.admit(16384, 4096));
    EXPECT_FALSE(tools::k_image_limits.admit(16385, 1));
    EXPECT_FALSE(tools::k_image_limits.admit(8192, 8193));
}

// Every reader refuses, by its own message, an image larger than the limits
// it is given (the tools' own unless told), from the size its header
// declares; and reads one within them.
TEST_F(ImageLimits, EveryReaderRefusesAnImageBeyondItsLimits) {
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
    const tools::ImageLimits small{.side = 16, .pixels = 128};
    struct Case {
        std::string_view name;
        Reader reader;
        Bytes file;
        tools::ImageLimits limits;
        std::string_view message;  // empty: read
    };
    const Case cases[] = {
        {"PNG at the small limits", png, png_file(16, 8, true), small, ""},
        {"PNG wider than the small side", png, png_file(17, 1, true), small, "Unreadable PNG file"},
        {"PNG with more than the small pixels", png, png_file(8, 16, false), {.side = 16, .pixels = 127},
         "Unreadable PNG file"},
        {"PNG of 16385 x 1 under the tools' limits", png, png_file(16385, 1, false), tools::k_image_limits,
         "Unreadable PNG file"},
        {"PNG of 8192 x 8193 under the tools' limits", png, png_file(8192, 8193, false), tools::k_image_limits,
         "Unreadable PNG file"},
        {"JPEG at the small limits", jpeg, m_jpeg, small, ""},
        {"JPEG taller than the small side", jpeg, jpeg_file(1, 17), small, "Unreadable JPEG file"},
        {"JPEG with more than the small pixels", jpeg, m_jpeg, {.side = 16, .pixels = 127}, "Unreadable JPEG file"},
        {"JPEG of 16385 x 8 under the tools' limits", jpeg, jpeg_file(16385, 8), tools::k_image_limits,
         "Unreadable JPEG file"},
        {"JPEG of 8192 x 8193 under the tools' limits", jpeg, jpeg_file(8192, 8193), tools::k_image_limits,
         "Unreadable JPEG file"},
        {"TGA at the small limits", tga, tga_file(16, 8, true), small, ""},
        {"TGA wider than the small side", tga, tga_file(17, 1, true), small, "Unsupported TGA file"},
        {"TGA with more than the small pixels", tga, tga_file(8, 16, true), {.side = 16, .pixels = 127},
         "Unsupported TGA file"},
        {"TGA of 16385 x 1 under the tools' limits", tga, tga_file(16385, 1, false), tools::k_image_limits,
         "Unsupported TGA file"},
        {"TGA of 8192 x 8193 under the tools' limits", tga, tga_file(8192, 8193, false), tools::k_image_limits,
         "Unsupported TGA file"},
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
            EXPECT_NE(error.detail().find("pixels is too large to read (at most"), std::string::npos) << error.detail();
        }
    }
}

// The input reader decodes under the limits of its rules, fitting or not.
TEST_F(ImageLimits, TheInputReaderReadsUnderItsRulesLimits) {
    const tools::ImageLimits small{.side = 16, .pixels = 127};
    for (const tools::ImageSize image_size : {tools::ImageSize::refuse, tools::ImageSize::fit}) {
        for (const Bytes& file : {png_file(16, 8, true), m_jpeg, tga_file(16, 8, true)}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(image_size) << " " << static_cast<int>(file[0]));
            try {
                tools::picture_from_file(file, "the input picture", "IN",
                                         {.image_size = image_size, .limits = small});
                ADD_FAILURE() << "accepted";
            } catch (const platform::DosError& error) {
                // Without fitting a TGA file of another size is refused for its size alone.
                const bool tga_refused_for_size = image_size == tools::ImageSize::refuse && file[0] == 0;
                EXPECT_EQ(error.detail().find("too large to read") != std::string::npos, !tga_refused_for_size)
                    << error.detail();
            }
        }
        const auto fitted = tools::picture_from_file(png_file(16, 8, true), "the input picture", "IN",
                                                     {.image_size = tools::ImageSize::fit,
                                                      .limits = {.side = 16, .pixels = 128}});
        EXPECT_EQ(fitted.bytes.size(), 245'778u);
    }
}

}  // namespace
