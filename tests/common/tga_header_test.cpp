#include "common/tga_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The header of a picture: an uncompressed 24-bit true colour TGA file of
// 320 x 256 pixels, bottom row first.
const Bytes k_picture_header = {
    0x00,                    // 0: no image id
    0x00,                    // 1: no colour map
    0x02,                    // 2: uncompressed true colour
    0x00, 0x00,              // 3, 4: colour map first entry
    0x00, 0x00,              // 5, 6: colour map length
    0x00,                    // 7: colour map entry size
    0x00, 0x00, 0x00, 0x00,  // 8 to 11: x and y origin
    0x40, 0x01,              // 12, 13: width 320
    0x00, 0x01,              // 14, 15: height 256
    0x18,                    // 16: 24 bits a pixel
    0x00,                    // 17: descriptor, bottom-left origin
};

struct Change {
    std::size_t offset;
    std::uint8_t value;
};

Bytes changed(std::initializer_list<Change> changes) {
    Bytes header = k_picture_header;
    for (const Change& change : changes) {
        header[change.offset] = change.value;
    }
    return header;
}

// Each case changes bytes of the picture's header: is it still a TGA
// header, does it still describe the picture, and what layout does it say?
TEST(TgaHeader, TellsAPicturesHeaderFromOtherLayoutsAndFromNoHeader) {
    struct Case {
        std::string_view name;
        Bytes header;
        bool is_tga;
        bool is_picture;
        std::string_view layout;  // for a TGA header
    };
    const Case cases[] = {
        {"the picture's header", k_picture_header, true, true, "320 x 256 pixels, 24 bits a pixel, true colour"},
        {"top row first", changed({{17, 0x20}}), true, true, "320 x 256 pixels, 24 bits a pixel, true colour"},
        {"32 bits a pixel", changed({{16, 32}, {17, 0x08}}), true, false,
         "320 x 256 pixels, 32 bits a pixel, true colour"},
        {"an image id", changed({{0, 3}}), true, false,
         "320 x 256 pixels, 24 bits a pixel, true colour, an image id of 3 bytes"},
        {"an image id of one byte", changed({{0, 1}}), true, false,
         "320 x 256 pixels, 24 bits a pixel, true colour, an image id of 1 byte"},
        {"640 x 512", changed({{12, 0x80}, {13, 0x02}, {15, 0x02}}), true, false,
         "640 x 512 pixels, 24 bits a pixel, true colour"},
        {"run-length compressed", changed({{2, 10}}), true, false,
         "320 x 256 pixels, 24 bits a pixel, true colour, run-length compressed"},
        {"grey", changed({{2, 3}, {16, 8}}), true, false, "320 x 256 pixels, 8 bits a pixel, grey"},
        {"colour-mapped with its colour map", changed({{1, 1}, {2, 1}, {5, 0x00}, {6, 0x01}, {7, 24}, {16, 8}}),
         true, false, "320 x 256 pixels, 8 bits a pixel, colour-mapped, a colour map of 256 entries"},
        {"true colour with an unused colour map", changed({{1, 1}, {5, 1}, {7, 16}}), true, false,
         "320 x 256 pixels, 24 bits a pixel, true colour, a colour map of 1 entry"},
        {"colour-mapped without a colour map", changed({{2, 1}, {16, 8}}), false, false, ""},
        {"a colour map of no entries", changed({{1, 1}, {7, 24}}), false, false, ""},
        {"a colour map of 8-bit entries", changed({{1, 1}, {5, 2}, {7, 8}}), false, false, ""},
        {"colour map type 2", changed({{1, 2}}), false, false, ""},
        {"image type 0, no image", changed({{2, 0}}), false, false, ""},
        {"image type 4", changed({{2, 4}}), false, false, ""},
        {"12 bits a pixel", changed({{16, 12}}), false, false, ""},
        {"width 0", changed({{12, 0}, {13, 0}}), false, false, ""},
        {"height 0", changed({{14, 0}, {15, 0}}), false, false, ""},
        {"descriptor bit 0x40", changed({{17, 0x40}}), false, false, ""},
        {"17 bytes", Bytes(k_picture_header.begin(), k_picture_header.end() - 1), false, false, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto header = common::parse_tga_header(test.header);
        ASSERT_EQ(header.has_value(), test.is_tga);
        if (header) {
            EXPECT_EQ(common::describes_picture(*header), test.is_picture);
            EXPECT_EQ(common::describe_layout(*header), test.layout);
        }
    }
    EXPECT_EQ(common::picture_layout_description(),
              "320 x 256 pixels, 24 bits a pixel, true colour, uncompressed, with no image id or colour map");
}

}  // namespace
