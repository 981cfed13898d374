/*
 * Checks the PNG encoder and decoder against small images whose bytes are worked out by hand, and
 * against each other. Encoded files are read back by the fixtures' inspect_png, and the decoder is
 * fed files built by make_png, so a mistake shared by encoder and decoder cannot hide. Two further
 * functions work directly on TGA pixels, where the order is blue, green, red and the rows may run
 * from the bottom up. Broken or oversized files must end in a platform::DosError.
 */
#include "tools/libraries/picture_io/png_rgb.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

#include "platform/core/dos_error.h"
#include "tests/support/tools_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The length comes from the view, so zero bytes inside a PNG are kept; a char of 0xFF becomes 255
// even where char is signed.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string string_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The encoder's output, read back with zlib and the filter rules alone.
TEST(EncodePng, WritesEightBitRgbRowsTopFirst) {
    tools::RgbImage image(320, 256);
    for (std::size_t y = 0; y < 256; ++y) {
        for (std::size_t x = 0; x < 320; ++x) {
            image.set(x, y, tools::Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                       static_cast<std::uint8_t>(x * y)});
        }
    }
    // Reading back through the fixture keeps decode_png out of this test, so a failure here points
    // at the encoder.
    const auto png = tools_fixtures::inspect_png(string_of(tools::encode_png(image)));
    EXPECT_TRUE(png.crcs_good);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 256u);
    EXPECT_EQ(png.bit_depth, 8);
    // Colour type 2 is RGB without a palette or alpha, which is why three bytes a pixel are
    // compared below.
    EXPECT_EQ(png.colour_type, 2);
    EXPECT_EQ(png.interlace, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 245,760 bytes.
    EXPECT_TRUE(png.samples == string_of(image.rgb));
    // Pixel (300, 2): red 300 mod 256 = 44, green 2, blue 600 mod 256 = 88.
    const std::size_t offset = (2 * 320 + 300) * 3;
    // A fixed value beside the whole comparison above: it would still fail if image.rgb itself
    // held its channels or rows in another order.
    EXPECT_EQ(png.samples.substr(offset, 3), std::string("\x2c\x02\x58", 3));
}

// The encoder's setting changes how the rows are packed, never a pixel: each
// kind of picture read back with zlib and the filter rules alone is the one
// written, whatever filter and runs it took.
TEST(EncodePng, KeepsEveryPixelOfEveryKindOfPicture) {
    struct Case {
        std::string_view name;
        std::function<tools::Rgb(std::size_t x, std::size_t y)> pixel;
    };
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 engine(7);
    std::vector<std::uint8_t> noise(320 * 256 * 3);
    for (std::uint8_t& byte : noise) {
        byte = static_cast<std::uint8_t>(engine());
    }
    // Holds a reference to the noise, and one of the cases holds a reference to this lambda, so
    // both must outlive the loop over the cases.
    const auto noisy = [&noise](std::size_t x, std::size_t y) {
        const std::size_t at = (y * 320 + x) * 3;
        return tools::Rgb{noise[at], noise[at + 1], noise[at + 2]};
    };
    const Case cases[] = {
        {"noise, no two neighbours alike", noisy},
        {"flat: one colour", [](std::size_t, std::size_t) { return tools::Rgb{0x80, 0x00, 0xFF}; }},
        {"the last half of the rows black, as a reception cut short",
         [&noisy](std::size_t x, std::size_t y) { return y >= 128 ? tools::Rgb{0, 0, 0} : noisy(x, y); }},
        {"steps and wrap-arounds: bytes that fall by more than they rise",
         [](std::size_t x, std::size_t y) {
             // Red falls by 7 a pixel and wraps: x = 36 gives 255 - 252 = 3, x = 37 gives 255 - 3
             // = 252. Green flips between 0 and 255 on each row, and blue rises by 36 every 40
             // columns, up to 252.
             return tools::Rgb{static_cast<std::uint8_t>(255 - (x * 7) % 256), static_cast<std::uint8_t>((y % 2) * 255),
                               static_cast<std::uint8_t>((x / 40) * 36)};
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        tools::RgbImage image(320, 256);
        for (std::size_t y = 0; y < 256; ++y) {
            for (std::size_t x = 0; x < 320; ++x) {
                image.set(x, y, test.pixel(x, y));
            }
        }
        const auto png = tools_fixtures::inspect_png(string_of(tools::encode_png(image)));
        EXPECT_TRUE(png.crcs_good);
        EXPECT_TRUE(png.samples == string_of(image.rgb));
    }
}

// A TGA file's pixels (blue, green, red) written as the image they show,
// whichever row the file stores first.
TEST(EncodePngOfTgaPixels, WritesTheRowsTopFirstAsRgb) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        tools::RowOrder order;
        std::string rgb;
    };
    // With the bottom row first, the second stored row (7 to 12) is the top of the image, and its
    // first pixel 7, 8, 9 turns into 9, 8, 7. With the top row first, only the channels are
    // swapped.
    const Case cases[] = {
        {tools::RowOrder::bottom_first, std::string("\x09\x08\x07\x0C\x0B\x0A\x03\x02\x01\x06\x05\x04", 12)},
        {tools::RowOrder::top_first, std::string("\x03\x02\x01\x06\x05\x04\x09\x08\x07\x0C\x0B\x0A", 12)},
    };
    for (const Case& test : cases) {
        const auto png = tools_fixtures::inspect_png(string_of(tools::encode_png_of_tga_pixels(pixels, 2, 2, test.order)));
        EXPECT_TRUE(png.crcs_good);
        EXPECT_EQ(png.width, 2u);
        EXPECT_EQ(png.height, 2u);
        EXPECT_EQ(png.samples, test.rgb);
    }
    // A 3 x 2 image needs 18 bytes and only 12 are given; the mismatch is reported as
    // std::invalid_argument, not as the DosError used for unreadable files.
    EXPECT_THROW(tools::encode_png_of_tga_pixels(pixels, 3, 2, tools::RowOrder::top_first), std::invalid_argument);
}

// A 2 x 1 image of every colour type the reader turns into RGB.
TEST(DecodePng, ReadsEveryColourTypeAsStoredEightBitRgb) {
    struct Case {
        std::string_view name;
        tools_fixtures::PngFixture png;
        Bytes rgb;
    };
    // The explicit string lengths matter: without them a literal would end at its first zero byte.
    // The palette row stores indices 1 and 0, so the second entry comes out first. The 16-bit
    // samples repeat one byte, as 0x8080 does, so dropping the low byte and scaling by 257 both
    // give 0x80.
    const Case cases[] = {
        {"RGB", {2, 1, 8, 2, std::string("\x10\x20\x30\x40\x50\x60", 6), ""},
         {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}},
        {"grey", {2, 1, 8, 0, std::string("\x00\xC8", 2), ""}, {0x00, 0x00, 0x00, 0xC8, 0xC8, 0xC8}},
        {"palette", {2, 1, 8, 3, std::string("\x01\x00", 2), std::string("\x0A\x0B\x0C\xA0\xB0\xC0", 6)},
         {0xA0, 0xB0, 0xC0, 0x0A, 0x0B, 0x0C}},
        {"RGBA: alpha dropped, not blended",
         {2, 1, 8, 6, std::string("\x10\x20\x30\x00\x40\x50\x60\x80", 8), ""},
         {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}},
        {"16-bit RGB scaled to 8 bits",
         {2, 1, 16, 2, std::string("\x10\x10\x20\x20\x30\x30\xFF\xFF\x00\x00\x80\x80", 12), ""},
         {0x10, 0x20, 0x30, 0xFF, 0x00, 0x80}},
        {"grey with alpha", {2, 1, 8, 4, std::string("\x33\xFF\x66\x00", 4), ""},
         {0x33, 0x33, 0x33, 0x66, 0x66, 0x66}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto image = tools::decode_png(bytes_of(tools_fixtures::make_png(test.png)), "T.PNG");
        EXPECT_EQ(image.width, 2u);
        EXPECT_EQ(image.height, 1u);
        EXPECT_EQ(image.rgb, test.rgb);
    }
}

// An image of the size asked for goes into TGA pixels (blue, green, red,
// the bottom row first), of any colour type; another size comes back as an
// image, the pixels untouched.
TEST(DecodePngIntoTgaPixels, FillsThePixelsOfAnImageOfTheirSize) {
    const std::string rgb_2x2 = tools_fixtures::make_png({2, 2, 8, 2, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12), ""});
    // Filled with a value that neither image contains, so a byte left unwritten shows up.
    Bytes pixels(12, 0xEE);
    // An empty result means that the image had the size asked for and its pixels went into the
    // buffer.
    EXPECT_FALSE(tools::decode_png_into_tga_pixels(bytes_of(rgb_2x2), "T.PNG", tools::k_image_limits, 2, 2, pixels));
    EXPECT_EQ(pixels, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));

    const std::string grey_2x2 = tools_fixtures::make_png({2, 2, 8, 0, std::string("\x10\x20\x30\x40", 4), ""});
    // The buffer still holds the RGB image from above, so each byte has to be overwritten for the
    // next comparison to pass.
    EXPECT_FALSE(tools::decode_png_into_tga_pixels(bytes_of(grey_2x2), "T.PNG", tools::k_image_limits, 2, 2, pixels));
    EXPECT_EQ(pixels, (Bytes{0x30, 0x30, 0x30, 0x40, 0x40, 0x40, 0x10, 0x10, 0x10, 0x20, 0x20, 0x20}));

    Bytes untouched(12, 0xEE);
    const auto other = tools::decode_png_into_tga_pixels(bytes_of(tools_fixtures::make_png({2, 1, 8, 2, std::string("\x01\x02\x03\x04\x05\x06", 6), ""})),
                                                         "T.PNG", tools::k_image_limits, 2, 2, untouched);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->width, 2u);
    EXPECT_EQ(other->height, 1u);
    EXPECT_EQ(other->rgb, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(untouched, Bytes(12, 0xEE));
}

TEST(DecodePng, RefusesBrokenFiles) {
    const std::string good = tools_fixtures::make_png({2, 1, 8, 2, std::string(6, '\x11'), ""});
    std::string bad_crc = good;
    // The signature takes 8 bytes, the chunk's length and type 4 each, and the IHDR data 13: 8 + 4
    // + 4 + 13 = 29.
    bad_crc[29] = static_cast<char>(bad_crc[29] ^ 0x01);  // first byte of the IHDR CRC
    struct Case {
        std::string_view name;
        std::string file;
        std::string_view detail;
    };
    // Cutting 20 bytes takes the 12-byte IEND chunk and 8 bytes before it. The last row keeps both
    // sides within 16,384, but 16384 x 4097 = 67,125,248 pixels exceeds the total of 67,108,864,
    // so that limit is tested apart from the side limit.
    const Case cases[] = {
        {"no signature", "GIF89a" + good.substr(6), "no PNG signature"},
        {"empty", "", "no PNG signature"},
        {"cut in the image data", good.substr(0, good.size() - 20), ""},
        {"header CRC wrong", bad_crc, "CRC"},
        {"wider than the widest image decoded (16384 pixels)",
         tools_fixtures::make_png({16385, 100, 8, 0, std::string(16385 * 100, '\0'), ""}),
         "an image of 16385 x 100 pixels is too large (at most 16,384 pixels a side)"},
        {"taller than the tallest", tools_fixtures::make_png({1, 16385, 8, 0, std::string(16385, '\0'), ""}),
         "an image of 1 x 16385 pixels is too large (at most 16,384 pixels a side)"},
        // Refused by its header: the image data, one filter byte a row, is never read.
        {"more pixels than the most decoded", tools_fixtures::make_png({16384, 4097, 8, 0, "", ""}),
         "an image of 16384 x 4097 pixels is too large (at most 67,108,864 pixels in all)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            tools::decode_png(bytes_of(test.file), "T.PNG");
            ADD_FAILURE() << "accepted";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), "Unreadable PNG file");
            EXPECT_EQ(error.operation(), "reading T.PNG");
            // The row cut in the image data names no text, and an empty string is found in any
            // detail; this line is what makes that row require an explanation.
            EXPECT_FALSE(error.detail().empty());
            EXPECT_NE(error.detail().find(test.detail), std::string::npos) << error.detail();
        }
    }
}

// What the encoder writes the decoder gives back unchanged.
TEST(DecodePng, ReadsBackWhatTheEncoderWrote) {
    tools::RgbImage image(7, 3);
    for (std::size_t index = 0; index < image.rgb.size(); ++index) {
        // The cast wraps modulo 256: index 7 gives 264, stored as 8. As 37 is odd, all 63 bytes
        // differ, so a swapped channel, pixel or row cannot go unnoticed.
        image.rgb[index] = static_cast<std::uint8_t>(index * 37 + 5);
    }
    const auto decoded = tools::decode_png(tools::encode_png(image), "T.PNG");
    // The sides are checked as well as the bytes, since a 3 x 7 image would hold just as many.
    EXPECT_EQ(decoded.width, 7u);
    EXPECT_EQ(decoded.height, 3u);
    EXPECT_EQ(decoded.rgb, image.rgb);
}

}  // namespace
