#include "tools/libraries/picture_io/bmp_image.h"

#include <gtest/gtest.h>

#include "platform/core/dos_error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A BMP file of 3 x 2 pixels, 24 bits a pixel, rows stored bottom-up, each
// row of 9 bytes padded to 12.
const Bytes k_bottom_up_24 = {
    'B', 'M',                // signature
    0x4E, 0x00, 0x00, 0x00,  // file size 78
    0x00, 0x00, 0x00, 0x00,  // reserved
    0x36, 0x00, 0x00, 0x00,  // pixels at byte 54
    0x28, 0x00, 0x00, 0x00,  // 14: info header of 40 bytes
    0x03, 0x00, 0x00, 0x00,  // 18: width 3
    0x02, 0x00, 0x00, 0x00,  // 22: height 2 (positive: bottom-up)
    0x01, 0x00,              // 26: one plane
    0x18, 0x00,              // 28: 24 bits a pixel
    0x00, 0x00, 0x00, 0x00,  // 30: compression 0, BI_RGB
    0x18, 0x00, 0x00, 0x00,  // 34: pixel bytes 24
    0x13, 0x0B, 0x00, 0x00,  // 38: 2835 pixels a metre across
    0x13, 0x0B, 0x00, 0x00,  // 42: and down
    0x00, 0x00, 0x00, 0x00,  // 46: colours used
    0x00, 0x00, 0x00, 0x00,  // 50: important colours
    // 54: the first stored row, the bottom one: B, G, R three times, padding
    0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0xEE, 0xEE, 0xEE,
    // 66: the top row
    0x31, 0x32, 0x33, 0x41, 0x42, 0x43, 0x51, 0x52, 0x53, 0xEE, 0xEE, 0xEE,
};

// The image of that file, top row first, R G B.
const Bytes k_image_rgb = {0x33, 0x32, 0x31, 0x43, 0x42, 0x41, 0x53, 0x52, 0x51,
                           0x03, 0x02, 0x01, 0x13, 0x12, 0x11, 0x23, 0x22, 0x21};

void put_u32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t index = 0; index < 4; ++index) {
        bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
    }
}

void put_u16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A BMP file of 3 x 2 pixels, 32 bits a pixel (rows of 12 bytes, no
// padding), bottom-up, with an info header of `header_size` bytes and the
// compression and colour masks given (masks empty: none written). The
// stored pixels are the 24-bit file's with a fourth byte 0x99 after each,
// or laid out as `stored_pixels` says.
Bytes bmp_32(std::uint32_t header_size, std::uint32_t compression, const std::vector<std::uint32_t>& masks,
             const Bytes& stored_pixels) {
    Bytes file(14 + header_size, 0);
    file[0] = 'B';
    file[1] = 'M';
    put_u32(file, 14, header_size);
    put_u32(file, 18, 3);   // width
    put_u32(file, 22, 2);   // height
    put_u16(file, 26, 1);   // planes
    put_u16(file, 28, 32);  // bits a pixel
    put_u32(file, 30, compression);
    // The masks lie at byte 54: inside a header of 52 bytes or more, after one of 40.
    if (header_size == 40) {
        file.resize(file.size() + 4 * masks.size(), 0);
    }
    for (std::size_t index = 0; index < masks.size(); ++index) {
        put_u32(file, 54 + 4 * index, masks[index]);
    }
    put_u32(file, 10, static_cast<std::uint32_t>(file.size()));  // the pixels follow
    file.insert(file.end(), stored_pixels.begin(), stored_pixels.end());
    put_u32(file, 2, static_cast<std::uint32_t>(file.size()));
    return file;
}

// The 24-bit file's pixels as B, G, R, X.
const Bytes k_bgrx_pixels = {
    0x01, 0x02, 0x03, 0x99, 0x11, 0x12, 0x13, 0x99, 0x21, 0x22, 0x23, 0x99,
    0x31, 0x32, 0x33, 0x99, 0x41, 0x42, 0x43, 0x99, 0x51, 0x52, 0x53, 0x99,
};
// The same pixels as R, G, B, A.
const Bytes k_rgba_pixels = {
    0x03, 0x02, 0x01, 0x99, 0x13, 0x12, 0x11, 0x99, 0x23, 0x22, 0x21, 0x99,
    0x33, 0x32, 0x31, 0x99, 0x43, 0x42, 0x41, 0x99, 0x53, 0x52, 0x51, 0x99,
};

TEST(BmpSignature, IsBmAndTheSizeOfABmpHeader) {
    EXPECT_TRUE(tools::has_bmp_signature(k_bottom_up_24));
    Bytes other = k_bottom_up_24;
    other[14] = 41;
    EXPECT_FALSE(tools::has_bmp_signature(other));
    other = k_bottom_up_24;
    other[1] = 'A';
    EXPECT_FALSE(tools::has_bmp_signature(other));
    EXPECT_FALSE(tools::has_bmp_signature(Bytes(k_bottom_up_24.begin(), k_bottom_up_24.begin() + 17)));
}

TEST(DecodeBmp, ReadsBottomUpAndTopDownRows) {
    const tools::RgbImage bottom_up = tools::decode_bmp(k_bottom_up_24, "rx.bmp");
    EXPECT_EQ(bottom_up.width, 3u);
    EXPECT_EQ(bottom_up.height, 2u);
    EXPECT_EQ(bottom_up.rgb, k_image_rgb);

    // A negative height: the first stored row is the top one.
    Bytes top_down = k_bottom_up_24;
    put_u32(top_down, 22, static_cast<std::uint32_t>(-2));
    const tools::RgbImage image = tools::decode_bmp(top_down, "rx.bmp");
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.rgb, Bytes({0x03, 0x02, 0x01, 0x13, 0x12, 0x11, 0x23, 0x22, 0x21,
                                0x33, 0x32, 0x31, 0x43, 0x42, 0x41, 0x53, 0x52, 0x51}));

    // Some writers leave out the last row's padding.
    const Bytes unpadded(k_bottom_up_24.begin(), k_bottom_up_24.end() - 3);
    EXPECT_EQ(tools::decode_bmp(unpadded, "rx.bmp").rgb, k_image_rgb);
}

TEST(DecodeBmp, Reads32BitPixelsByTheirLayoutOrTheirMasks) {
    struct Case {
        std::string_view name;
        Bytes file;
    };
    const Case cases[] = {
        {"BI_RGB: B, G, R and a byte unused", bmp_32(40, 0, {}, k_bgrx_pixels)},
        {"BI_BITFIELDS after a 40-byte header, R G B A",
         bmp_32(40, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, k_rgba_pixels)},
        {"BI_ALPHABITFIELDS after a 40-byte header",
         bmp_32(40, 6, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, k_rgba_pixels)},
        {"a V5 header of 124 bytes with its masks, B G R A",
         bmp_32(124, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, k_bgrx_pixels)},
        {"a V4 header of 108 bytes, BI_RGB", bmp_32(108, 0, {}, k_bgrx_pixels)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const tools::RgbImage image = tools::decode_bmp(test.file, "rx.bmp");
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.rgb, k_image_rgb);
    }
}

// Each case changes one field of a good file.
TEST(DecodeBmp, RefusesWhatItCannotRead) {
    struct Case {
        std::string_view name;
        Bytes file;
        std::string_view detail;
    };
    const auto with_u32 = [](Bytes file, std::size_t offset, std::uint32_t value) {
        put_u32(file, offset, value);
        return file;
    };
    const auto with_u16 = [](Bytes file, std::size_t offset, std::uint16_t value) {
        put_u16(file, offset, value);
        return file;
    };
    const auto cut = [](Bytes file, std::size_t size) {
        file.resize(size);
        return file;
    };
    const Case cases[] = {
        {"no signature", with_u16(k_bottom_up_24, 0, 0x5842), "not a BMP file (no BMP signature)"},
        {"an OS/2 header of 12 bytes", with_u32(k_bottom_up_24, 14, 12),
         "an OS/2 BMP header of 12 bytes; only Windows BMP files are read: convert it to PNG first"},
        {"an OS/2 header of 64 bytes", with_u32(k_bottom_up_24, 14, 64), "an OS/2 BMP header of 64 bytes"},
        {"8 bits a pixel", with_u16(k_bottom_up_24, 28, 8),
         "8 bits a pixel (a colour table's indices); only 24 and 32 are read: convert it to PNG first"},
        {"16 bits a pixel", with_u16(k_bottom_up_24, 28, 16), "16 bits a pixel; only 24 and 32 are read"},
        {"run-length compressed", with_u32(k_bottom_up_24, 30, 1),
         "compression 1 (run-length, 8 bits) at 24 bits a pixel; only uncompressed BMP files are read: convert "
         "it to PNG first"},
        {"a JPEG inside", with_u32(k_bottom_up_24, 30, 4), "compression 4 (a JPEG image inside)"},
        {"bit fields at 24 bits", with_u32(k_bottom_up_24, 30, 3), "compression 3 at 24 bits a pixel"},
        {"two planes", with_u16(k_bottom_up_24, 26, 2), "2 colour planes; a BMP file has 1"},
        {"width 0", with_u32(k_bottom_up_24, 18, 0), "an image of 0 x 2 pixels"},
        {"a negative width", with_u32(k_bottom_up_24, 18, static_cast<std::uint32_t>(-3)),
         "an image of -3 x 2 pixels"},
        {"height 0", with_u32(k_bottom_up_24, 22, 0), "an image of 3 x 0 pixels"},
        {"the most negative height", with_u32(k_bottom_up_24, 22, 0x80000000), "an image of 3 x -2147483648 pixels"},
        {"too wide", with_u32(k_bottom_up_24, 18, 16385),
         "an image of 16385 x 2 pixels is too large (at most 16,384 pixels a side)"},
        {"too many pixels", with_u32(with_u32(k_bottom_up_24, 18, 16384), 22, 4097),
         "an image of 16384 x 4097 pixels is too large (at most 67,108,864 pixels in all)"},
        {"pixels inside the header", with_u32(k_bottom_up_24, 10, 50),
         "its pixels would begin at byte 50, inside its headers (54 bytes)"},
        {"a row missing", Bytes(k_bottom_up_24.begin(), k_bottom_up_24.end() - 12),
         "the file holds 66 bytes; a 3 x 2 image of 24 bits a pixel needs 75"},
        {"the header cut short", Bytes(k_bottom_up_24.begin(), k_bottom_up_24.begin() + 40),
         "the file holds 40 bytes and ends inside its header"},
        {"masks of 5 and 6 bits", bmp_32(40, 3, {0xF800, 0x07E0, 0x001F}, k_bgrx_pixels),
         "colour masks red 0x0000F800, green 0x000007E0, blue 0x0000001F; only masks of one whole byte each are "
         "read: convert it to PNG first"},
        {"the masks cut off", cut(bmp_32(40, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, k_rgba_pixels), 60),
         "the file ends inside its colour masks"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            tools::decode_bmp(test.file, "rx.bmp");
            ADD_FAILURE() << "accepted";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), "Unsupported BMP file");
            EXPECT_EQ(error.operation(), "reading rx.bmp");
            EXPECT_NE(error.detail().find(test.detail), std::string::npos) << error.detail();
        }
    }
}

}  // namespace
