#include "tools/libraries/picture_io/picture_io.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/dos_error.h"
#include "tests/support/tools_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A 320 x 256 RGB PNG whose pixel (x, y) is red x mod 256, green y, blue 7.
std::string coded_png(std::uint32_t width = 320, std::uint32_t height = 256) {
    std::string rows;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            rows += {static_cast<char>(x & 0xFF), static_cast<char>(y & 0xFF), 7};
        }
    }
    return tools_fixtures::make_png({width, height, 8, 2, rows, ""});
}

// Pixel (x, y) of an image is at stored row 255 - y: offset
// 18 + 960 * (255 - y) + 3 * x, bytes blue, green, red.
TEST(PictureIo, AnImageBecomesAPictureBottomRowFirst) {
    const auto picture = tools::picture_from_file(bytes_of(coded_png()), "the input picture", "IN.PNG", {});
    EXPECT_EQ(picture.kind, tools::InputKind::png);
    ASSERT_EQ(picture.bytes.size(), 245'778u);
    EXPECT_EQ(Bytes(picture.bytes.begin(), picture.bytes.begin() + 18),
              (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0x00, 0x01, 0x18, 0x00}));
    struct Case {
        std::size_t x, y;
    };
    for (const Case& test : {Case{0, 0}, Case{300, 10}, Case{319, 255}}) {
        SCOPED_TRACE(testing::Message() << test.x << ", " << test.y);
        const std::size_t offset = 18 + 960 * (255 - test.y) + 3 * test.x;
        EXPECT_EQ(picture.bytes[offset], 7);
        EXPECT_EQ(picture.bytes[offset + 1], test.y);
        EXPECT_EQ(picture.bytes[offset + 2], test.x & 0xFF);
    }
    // And back: the image of that picture is the PNG's image.
    const tools::RgbImage image = tools::image_of_picture(picture.bytes, "the input picture");
    EXPECT_EQ(std::string(image.rgb.begin(), image.rgb.end()), tools_fixtures::inspect_png(coded_png()).samples);
}

// The images' line order worked out by hand: pixel (x, y) lies at stored
// row 255 - y, bytes 18 + 960 * (255 - y) + 3 * x onwards as blue, green,
// red, after the tools' picture header; read back top row first, the image
// comes upside down; the header is never looked at.
TEST(PictureIo, AnImageIsLaidOutAsLinesAndReadBackInEitherRowOrder) {
    struct Case {
        std::size_t x, y;
        tools::Rgb colour;
        std::size_t offset;  // of its blue byte
    };
    const Case cases[] = {
        {5, 0, {0x11, 0x22, 0x33}, 18 + 960 * 255 + 15},
        {319, 255, {0x44, 0x55, 0x66}, 18 + 957},
        {0, 100, {0x77, 0x88, 0x99}, 18 + 960 * 155},
    };
    tools::RgbImage image(320, 256);
    for (const Case& test : cases) {
        image.set(test.x, test.y, test.colour);
    }
    Bytes picture = tools::picture_of_image(image);
    ASSERT_EQ(picture.size(), 245'778u);
    EXPECT_EQ(Bytes(picture.begin(), picture.begin() + 18),
              (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0x00, 0x01, 0x18, 0x00}));
    EXPECT_EQ(std::count(picture.begin() + 18, picture.end(), 0), 245'760 - 9);
    std::fill(picture.begin(), picture.begin() + 18, 0xEE);
    const tools::RgbImage bottom_first = tools::image_of_lines(picture, tools::RowOrder::bottom_first);
    const tools::RgbImage top_first = tools::image_of_lines(picture, tools::RowOrder::top_first);
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.x << ", " << test.y);
        EXPECT_EQ(Bytes(picture.begin() + test.offset, picture.begin() + test.offset + 3),
                  (Bytes{test.colour.blue, test.colour.green, test.colour.red}));
        const Bytes rgb = {test.colour.red, test.colour.green, test.colour.blue};
        EXPECT_EQ(Bytes(bottom_first.pixel(test.x, test.y), bottom_first.pixel(test.x, test.y) + 3), rgb);
        EXPECT_EQ(Bytes(top_first.pixel(test.x, 255 - test.y), top_first.pixel(test.x, 255 - test.y) + 3), rgb);
    }
    EXPECT_TRUE(bottom_first.rgb == image.rgb);
}

TEST(PictureIo, AnImageOfAnotherSizeIsRefusedOrFitted) {
    const Bytes large = bytes_of(coded_png(640, 512));
    try {
        tools::picture_from_file(large, "the input picture", "BIG.PNG", {});
        ADD_FAILURE() << "accepted";
    } catch (const platform::DosError& error) {
        EXPECT_EQ(error.message_text(), "Wrong picture size");
        EXPECT_EQ(error.operation(), "reading the input picture");
        EXPECT_EQ(error.detail(), "640 x 512 pixels; a picture is 320 x 256 (--fit scales and crops an image to it)");
    }
    const auto fitted = tools::picture_from_file(large, "the input picture", "BIG.PNG",
                                                 {.image_size = tools::ImageSize::fit});
    ASSERT_EQ(fitted.bytes.size(), 245'778u);
    // Blue is 7 everywhere, so it stays 7 whatever is averaged.
    EXPECT_EQ(fitted.bytes[18], 7);
    EXPECT_EQ(fitted.bytes[245'777 - 2], 7);
}

// A TGA file of 640 x 512 pixels, each pixel blue 7, green 8, red 9: taken
// as a picture it would be a quarter of its rows, each cut in two. Shuffled,
// it is refused or fitted; received, it is read at half size, as an image of
// that size is.
TEST(PictureIo, ATgaFileOfAnotherSizeIsRefusedOrFittedOrReadAtHalfSizeWhenReceived) {
    Bytes large = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0x00, 0x02, 24, 0x00};
    for (std::size_t pixel = 0; pixel < 640 * 512; ++pixel) {
        large.insert(large.end(), {7, 8, 9});
    }
    try {
        tools::picture_from_file(large, "the input picture", "BIG.TGA", {});
        ADD_FAILURE() << "accepted";
    } catch (const platform::DosError& error) {
        EXPECT_EQ(error.message_text(), "Wrong picture size");
        EXPECT_EQ(error.detail(), "640 x 512 pixels; a picture is 320 x 256 (--fit scales and crops an image to it)");
    }
    const auto fitted = tools::picture_from_file(large, "the input picture", "BIG.TGA",
                                                 {.image_size = tools::ImageSize::fit});
    ASSERT_EQ(fitted.bytes.size(), 245'778u);
    EXPECT_EQ(fitted.bytes[13], 1);  // 320 x 256 now
    EXPECT_EQ(std::count(fitted.bytes.begin() + 18, fitted.bytes.end(), 8), 320 * 256);
    const auto received = tools::picture_from_file(large, "rx.tga", "BIG.TGA",
                                                   {.image_size = tools::ImageSize::received});
    ASSERT_EQ(received.bytes.size(), 245'778u);
    EXPECT_EQ(Bytes(received.bytes.begin(), received.bytes.begin() + 18),
              (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0x00, 0x01, 0x18, 0x00}));
    for (std::size_t offset = 18; offset < 245'778; offset += 3) {
        ASSERT_EQ(received.bytes[offset], 7);
        ASSERT_EQ(received.bytes[offset + 1], 8);
        ASSERT_EQ(received.bytes[offset + 2], 9);
    }
    EXPECT_EQ(received.note,
              "rx.tga: an image of 640 x 512 pixels, read at half size (each block of 2 x 2 pixels averaged)");
    // 641 x 512 is no picture at twice its size.
    large[12] = 0x81;
    large.insert(large.end(), 512 * 3, 0);
    EXPECT_THROW(tools::picture_from_file(large, "rx.tga", "BIG.TGA", {.image_size = tools::ImageSize::received}),
                 platform::DosError);
}

// A picture-sized TGA file whose header does not describe the picture: its
// image id or colour map stands where the rows would begin, or its pixels
// are not three bytes. It is refused, shuffled or received, naming its
// layout; with --fit the TGA reader takes what it can read.
TEST(PictureIo, ATgaFileThatIsNotThePictureIsRefusedNamingItsLayout) {
    const Bytes picture_header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0x00, 0x01, 0x18, 0x00};
    struct Case {
        std::string_view name;
        std::size_t offset;  // the header byte changed
        std::uint8_t value;
        std::size_t extra;  // bytes of id or colour map after the header
        std::string_view layout;
        bool fits;  // read by --fit
    };
    const Case cases[] = {
        {"32 bits a pixel (an editor's picture with alpha)", 16, 32, 0,
         "a TGA file of 320 x 256 pixels, 32 bits a pixel, true colour", false},
        {"an image id", 0, 5, 5, "a TGA file of 320 x 256 pixels, 24 bits a pixel, true colour, an image id of 5 bytes",
         true},
        {"grey", 2, 3, 0, "a TGA file of 320 x 256 pixels, 24 bits a pixel, grey", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes file = picture_header;
        file[test.offset] = test.value;
        file.resize(18 + test.extra + 320 * 256 * 4, 0x40);
        for (const tools::ImageSize size : {tools::ImageSize::refuse, tools::ImageSize::received}) {
            try {
                tools::picture_from_file(file, "the input picture", "IN.TGA", {.image_size = size});
                ADD_FAILURE() << "accepted";
            } catch (const platform::DosError& error) {
                EXPECT_EQ(error.message_text(), "Unsupported TGA file");
                EXPECT_EQ(error.operation(), "reading the input picture");
                EXPECT_EQ(error.detail(), std::string(test.layout) +
                                              "; a picture is a TGA file of 320 x 256 pixels, 24 bits a pixel, true "
                                              "colour, uncompressed, with no image id or colour map");
            }
        }
        if (test.fits) {
            const auto fitted =
                tools::picture_from_file(file, "the input picture", "IN.TGA", {.image_size = tools::ImageSize::fit});
            EXPECT_EQ(Bytes(fitted.bytes.begin(), fitted.bytes.begin() + 18), picture_header);
            EXPECT_EQ(std::count(fitted.bytes.begin() + 18, fitted.bytes.end(), 0x40), 245'760);
        } else {
            EXPECT_THROW(
                tools::picture_from_file(file, "the input picture", "IN.TGA", {.image_size = tools::ImageSize::fit}),
                platform::DosError);
        }
    }
}

// An image saved at twice the picture's size, each pixel a block of 2 x 2,
// comes back at half size: the same picture as the image of 320 x 256.
TEST(PictureIo, AReceivedImageAtTwiceTheSizeIsReadAtHalfSize) {
    const auto plain = tools::picture_from_file(bytes_of(coded_png()), "rx.png", "rx.png",
                                                {.image_size = tools::ImageSize::received});
    const tools_fixtures::InspectedPng small = tools_fixtures::inspect_png(coded_png());
    std::string doubled;
    for (std::size_t y = 0; y < 512; ++y) {
        for (std::size_t x = 0; x < 640; ++x) {
            doubled += small.samples.substr(((y / 2) * 320 + x / 2) * 3, 3);
        }
    }
    const auto halved = tools::picture_from_file(bytes_of(tools_fixtures::make_png({640, 512, 8, 2, doubled, ""})),
                                                 "rx.png", "rx.png", {.image_size = tools::ImageSize::received});
    EXPECT_TRUE(halved.bytes == plain.bytes);
    EXPECT_EQ(halved.kind, tools::InputKind::png);
    EXPECT_EQ(halved.note,
              "rx.png: an image of 640 x 512 pixels, read at half size (each block of 2 x 2 pixels averaged)");
    EXPECT_EQ(plain.note, "");
    // Shuffled, the same image is refused: only a received picture is halved.
    EXPECT_THROW(tools::picture_from_file(bytes_of(tools_fixtures::make_png({640, 512, 8, 2, doubled, ""})),
                                          "photo.png", "photo.png", {}),
                 platform::DosError);
}

// A BMP file of the picture's size is an image like a PNG: pixel (x, y) of a
// bottom-up 24-bit BMP (stored row 255 - y) lands at stored row 255 - y of
// the picture, as blue, green, red.
TEST(PictureIo, ABmpImageBecomesAPictureBottomRowFirst) {
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0,
                 54, 0, 0, 0,                  // pixels at byte 54
                 40, 0, 0, 0,                  // a 40-byte info header
                 0x40, 0x01, 0, 0,             // width 320
                 0x00, 0x01, 0, 0,             // height 256, bottom-up
                 1, 0, 24, 0,                  // one plane, 24 bits a pixel
                 0, 0, 0, 0,                   // uncompressed
                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Stored row s, pixel x: blue x mod 256, green s, red 9.
    for (std::size_t s = 0; s < 256; ++s) {
        for (std::size_t x = 0; x < 320; ++x) {
            bmp.insert(bmp.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(s), 9});
        }
    }
    const auto picture = tools::picture_from_file(bmp, "the input picture", "IN.BMP", {});
    EXPECT_EQ(picture.kind, tools::InputKind::bmp);
    EXPECT_TRUE(Bytes(picture.bytes.begin() + 18, picture.bytes.end()) == Bytes(bmp.begin() + 54, bmp.end()));
}

// GIF, WebP, TIFF and run-length TGA files are refused whatever their length:
// a short one is no picture cut short, and --pad would make noise of it.
TEST(PictureIo, ImageFormatsItDoesNotReadAreRefusedAndNeverPadded) {
    const std::string run_length_tga("\x00\x00\x0A\x00\x00\x00\x00\x00\x00\x00\x00\x00\x40\x01\x00\x01\x18\x00", 18);
    struct Case {
        std::string file;
        std::string_view detail;
    };
    const Case cases[] = {
        {std::string("GIF89a\x40\x01\x00\x01", 10), "a GIF image: convert it to PNG first"},
        {std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "a WebP image: convert it to PNG first"},
        {std::string("MM\x00*\x00\x00\x00\x08", 8), "a TIFF image: convert it to PNG first"},
        {run_length_tga + "\xFF\x01\x02\x03", "a run-length compressed TGA image: convert it to PNG first"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.detail);
        for (const tools::ShortInput short_input : {tools::ShortInput::refuse, tools::ShortInput::pad_with_zeros}) {
            try {
                tools::picture_from_file(bytes_of(test.file), "the input picture", "IN",
                                         {.short_input = short_input});
                ADD_FAILURE() << "accepted";
            } catch (const platform::DosError& error) {
                EXPECT_EQ(error.message_text(), "Unsupported image format");
                EXPECT_EQ(error.detail(), test.detail);
            }
        }
    }
}

const std::string k_tga_picture_header("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x40\x01\x00\x01\x18\x00",
                                       18);

// Anything else is a picture: its first 245,778 bytes, the header opaque or
// the picture's own. A short one is a picture cut short, which --pad takes.
TEST(PictureIo, AnyOtherFileIsTakenAsAPicture) {
    const std::string picture = tools_fixtures::patterned_picture();
    struct Case {
        std::string_view name;
        std::string file;
        tools::ShortInput short_input;
        std::string expected;  // empty: refused
    };
    const Case cases[] = {
        {"exactly a picture", picture, tools::ShortInput::refuse, picture},
        {"a footer dropped", picture + "TRUEVISION-XFILE", tools::ShortInput::refuse, picture},
        {"short, refused", picture.substr(0, 100), tools::ShortInput::refuse, ""},
        {"short, padded", picture.substr(0, 100), tools::ShortInput::pad_with_zeros,
         picture.substr(0, 100) + std::string(245'678, '\0')},
        {"the picture's TGA header, short, refused", k_tga_picture_header + picture.substr(18, 82),
         tools::ShortInput::refuse, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const tools::InputRules rules{.short_input = test.short_input};
        if (test.expected.empty()) {
            try {
                tools::picture_from_file(bytes_of(test.file), "the input picture", "IN.TGA", rules);
                ADD_FAILURE() << "accepted";
            } catch (const platform::DosError& error) {
                EXPECT_EQ(error.message_text(), "Picture too short");
                EXPECT_EQ(error.detail(), "IN.TGA holds 100 bytes; a picture holds 245778 (--pad reads the missing "
                                          "bytes as zeros)");
            }
            continue;
        }
        const auto read = tools::picture_from_file(bytes_of(test.file), "the input picture", "IN.TGA", rules);
        EXPECT_EQ(read.kind, tools::InputKind::picture);
        EXPECT_TRUE(read.bytes == bytes_of(test.expected));
    }
}

// A picture's image: by its TGA header where it has one of a picture, else
// bottom row first. Stored row s holds blue s, green 1, red 2 in every pixel.
TEST(PictureIo, APictureShowsItsImageInItsOwnRowOrder) {
    struct Case {
        std::string_view name;
        Bytes header;
        std::size_t top_stored_row;  // the stored row that is the image's top row
    };
    const Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0x00, 0x01, 0x18};
    Bytes top_first = tga;
    top_first.push_back(0x20);
    Bytes bottom_first = tga;
    bottom_first.push_back(0x00);
    const Case cases[] = {
        {"a TGA header, top row first", top_first, 0},
        {"a TGA header, bottom row first", bottom_first, 255},
        {"an opaque header", Bytes(18, 0xEE), 255},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes picture = test.header;
        for (std::size_t s = 0; s < 256; ++s) {
            for (std::size_t x = 0; x < 320; ++x) {
                picture.insert(picture.end(), {static_cast<std::uint8_t>(s), 1, 2});
            }
        }
        const tools::RgbImage image = tools::image_of_picture(picture, "P.TGA");
        EXPECT_EQ(image.pixel(5, 0)[2], test.top_stored_row);
        EXPECT_EQ(image.pixel(5, 255)[2], 255 - test.top_stored_row);
        EXPECT_EQ(image.pixel(5, 0)[0], 2);
    }
}

}  // namespace
