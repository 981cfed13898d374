#include "tools/libraries/picture_io/tga_picture.h"

#include <gtest/gtest.h>

#include "platform/core/dos_error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The header of a 3 x 2 uncompressed 24-bit TGA file with the descriptor given.
Bytes header_3_by_2(std::uint8_t descriptor) {
    return {
        0x00,                    // no image id
        0x00,                    // no colour map
        0x02,                    // uncompressed true colour
        0x00, 0x00, 0x00, 0x00,  // colour map first entry, length
        0x00,                    // colour map entry size
        0x00, 0x00, 0x00, 0x00,  // x, y origin
        0x03, 0x00,              // width 3
        0x02, 0x00,              // height 2
        0x18,                    // 24 bits per pixel
        descriptor,
    };
}

// Six stored pixels in file order, each B, G, R: the first stored pixel is
// (blue 0x01, green 0x02, red 0x03), and so on.
const Bytes k_stored_pixels = {
    0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23,  // first stored row
    0x31, 0x32, 0x33, 0x41, 0x42, 0x43, 0x51, 0x52, 0x53,  // second stored row
};

Bytes with_pixels(Bytes header) {
    header.insert(header.end(), k_stored_pixels.begin(), k_stored_pixels.end());
    return header;
}

TEST(DecodeTga, ReadsBothOriginsAndTurnsBgrIntoRgb) {
    struct Case {
        std::string_view name;
        std::uint8_t descriptor;
        Bytes rgb;  // top row first, R G B
    };
    const Case cases[] = {
        {"top-left origin: stored order",
         0x20,
         {0x03, 0x02, 0x01, 0x13, 0x12, 0x11, 0x23, 0x22, 0x21, 0x33, 0x32, 0x31, 0x43, 0x42, 0x41, 0x53, 0x52, 0x51}},
        {"bottom-left origin: the first stored row is the bottom row",
         0x00,
         {0x33, 0x32, 0x31, 0x43, 0x42, 0x41, 0x53, 0x52, 0x51, 0x03, 0x02, 0x01, 0x13, 0x12, 0x11, 0x23, 0x22, 0x21}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto image = tools::decode_tga(with_pixels(header_3_by_2(test.descriptor)), "T.TGA");
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.rgb, test.rgb);
    }
}

// An image id and an unused colour map lie between header and pixels.
TEST(DecodeTga, SkipsTheImageIdAndAnUnusedColourMap) {
    Bytes with_id = header_3_by_2(0x20);
    with_id[0] = 4;  // id length
    with_id.insert(with_id.end(), {'N', 'A', 'M', 'E'});
    Bytes with_map = header_3_by_2(0x20);
    with_map[1] = 1;     // colour map present
    with_map[5] = 2;     // two entries
    with_map[7] = 15;    // of 15 bits, two bytes each
    with_map.insert(with_map.end(), {0xAA, 0xAA, 0xBB, 0xBB});
    const Bytes top_left_rgb = tools::decode_tga(with_pixels(header_3_by_2(0x20)), "T.TGA").rgb;
    for (const Bytes& header : {with_id, with_map}) {
        EXPECT_EQ(tools::decode_tga(with_pixels(header), "T.TGA").rgb, top_left_rgb);
    }
}

TEST(DecodeTga, RefusesWhatItCannotRead) {
    struct Case {
        std::string_view name;
        std::size_t offset;  // header byte changed
        std::uint8_t value;
        std::string_view detail;
    };
    const Case cases[] = {
        {"run-length compressed", 2, 10, "image type 10"},
        {"colour-mapped image", 2, 1, "image type 1"},
        {"32 bits per pixel", 16, 32, "32 bits per pixel"},
        {"16 bits per pixel", 16, 16, "16 bits per pixel"},
        {"unknown colour map type", 1, 2, "colour map type 2"},
        {"no pixels", 12, 0, "0 x 2"},
        {"rows stored right to left, top origin", 17, 0x30, "descriptor 0x30: its rows are stored right to left"},
        {"rows stored right to left, bottom origin", 17, 0x10, "descriptor 0x10"},
        {"pixels missing: twice the height", 14, 4, "holds 36 bytes; a 3 x 4 image needs 54"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes file = with_pixels(header_3_by_2(0x20));
        file[test.offset] = test.value;
        try {
            tools::decode_tga(file, "T.TGA");
            ADD_FAILURE() << "accepted";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), "Unsupported TGA file");
            EXPECT_EQ(error.operation(), "reading T.TGA");
            EXPECT_NE(error.detail().find(test.detail), std::string::npos) << error.detail();
        }
    }
    EXPECT_THROW(tools::decode_tga(Bytes(17, 0), "T.TGA"), platform::DosError);
}

// A 2 x 2 image: top row (0x10 0x20 0x30) (0x40 0x50 0x60), bottom row
// (0x70 0x80 0x90) (0xA0 0xB0 0xC0), R G B.
TEST(EncodeTga, WritesThePictureHeaderAndBgrRowsBottomFirstOrTopFirst) {
    tools::RgbImage image(2, 2);
    image.rgb = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0};
    const Bytes header = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x02, 0x00,  // width 2
                          0x02, 0x00,  // height 2
                          0x18};       // 24 bits
    struct Case {
        std::string_view name;
        tools::RowOrder order;
        std::uint8_t descriptor;
        Bytes pixels;  // B G R, in file order
    };
    const Case cases[] = {
        {"bottom row first, descriptor 0x00", tools::RowOrder::bottom_first, 0x00,
         {0x90, 0x80, 0x70, 0xC0, 0xB0, 0xA0, 0x30, 0x20, 0x10, 0x60, 0x50, 0x40}},
        {"top row first, descriptor 0x20", tools::RowOrder::top_first, 0x20,
         {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70, 0xC0, 0xB0, 0xA0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes expected = header;
        expected.push_back(test.descriptor);
        expected.insert(expected.end(), test.pixels.begin(), test.pixels.end());
        EXPECT_EQ(tools::encode_tga(image, test.order), expected);
    }
    // The header for a picture: 320 x 256, bottom row first by default.
    const Bytes picture_header = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x40, 0x01, 0x00, 0x01, 0x18, 0x00};
    const Bytes encoded = tools::encode_tga(tools::RgbImage(320, 256));
    EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + 18), picture_header);
    EXPECT_EQ(encoded.size(), 245'778u);
}

}  // namespace
