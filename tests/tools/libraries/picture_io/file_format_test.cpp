/*
 * Checks how raw image bytes are sorted by format and which formats the tools then read or turn
 * away. The first test builds short file starts in memory and passes them to the detector as bytes
 * without a file name, so content alone decides. The second takes the format values themselves and
 * checks two predicates on them, along with the error raised for a refused format. The tests share
 * no state and need no image files on disk.
 */
#include "tools/libraries/picture_io/file_format.h"

#include <gtest/gtest.h>

#include "platform/core/dos_error.h"
#include "tests/support/tools_fixtures.h"

namespace {

using tools::FileFormat;

// Copies by length, so zero bytes inside the text survive, and a char such as '\x89' becomes 0x89
// even where char is signed.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The header of an uncompressed 24-bit TGA file of 320 x 256 pixels, with
// the image type given.
std::string tga_header(char image_type) {
    // Twelve bytes come before the size: 40 01 is 0x0140 = 320 and 00 01 is 0x0100 = 256, low byte
    // first, then 0x18 = 24 bits. Four bytes follow the 18-byte header.
    return std::string("\x00\x00", 2) + image_type + std::string(9, '\0') +
           std::string("\x40\x01\x00\x01\x18\x00", 6) + std::string(4, '\0');
}

// The start of a BMP file: "BM", file size, reserved, pixel offset 54, then
// the size of the info header.
std::string bmp_start(char header_size) {
    // The size field 36 C0 03 00 is 0x3C036 = 245,814, which is 54 + 320 * 256 * 3.
    return std::string("BM\x36\xC0\x03\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14) + header_size +
           std::string("\x00\x00\x00", 3) + std::string(8, '\0');
}

TEST(FileFormat, IsToldByTheFirstBytes) {
    struct Case {
        std::string_view name;
        // Owns its bytes, as many rows join temporary strings that a view would outlive.
        std::string file;
        FileFormat format;
    };
    // Rows with zero bytes pass a length, since a bare literal would end at the first one: "II*"
    // would keep 3 bytes of 8. Near misses and empty input expect picture, the fallback.
    const Case cases[] = {
        {"PNG signature", std::string("\x89PNG\r\n\x1a\n", 8) + "rest", FileFormat::png},
        {"seven bytes of a PNG signature", std::string("\x89PNG\r\n\x1a", 7), FileFormat::picture},
        {"JPEG start of image", std::string("\xFF\xD8\xFF\xE0", 4), FileFormat::jpeg},
        {"BMP with a 40-byte header", bmp_start(40), FileFormat::bmp},
        {"BMP with a 124-byte header", bmp_start(124), FileFormat::bmp},
        {"BMP with a 12-byte OS/2 header", bmp_start(12), FileFormat::bmp},
        {"BM and no header size of a BMP", bmp_start(41), FileFormat::picture},
        {"GIF87a", "GIF87a\x40\x01", FileFormat::gif},
        {"GIF89a", "GIF89a\x40\x01", FileFormat::gif},
        {"GIF88a is no GIF", std::string("GIF88a") + std::string(12, '\0'), FileFormat::picture},
        {"WebP", std::string("RIFF\xD2\x00\x00\x00WEBPVP8 ", 16), FileFormat::webp},
        {"a RIFF file of WAVE sound", std::string("RIFF\xD2\x00\x00\x00WAVEfmt ", 16) + std::string(4, '\0'),
         FileFormat::picture},
        {"TIFF, little-endian", std::string("II*\x00\x08\x00\x00\x00", 8), FileFormat::tiff},
        {"TIFF, big-endian", std::string("MM\x00*\x00\x00\x00\x08", 8), FileFormat::tiff},
        {"BigTIFF", std::string("II+\x00\x08\x00\x00\x00", 8), FileFormat::tiff},
        {"TGA, uncompressed true colour", tga_header(2), FileFormat::tga},
        {"TGA, uncompressed grey", tga_header(3), FileFormat::tga},
        {"TGA, run-length true colour", tga_header(10), FileFormat::run_length_tga},
        {"TGA, run-length grey", tga_header(11), FileFormat::run_length_tga},
        {"image type 0 (no image data) is no TGA header", tga_header(0), FileFormat::picture},
        {"18 bytes of no format", tools_fixtures::patterned_picture(18), FileFormat::picture},
        {"empty", "", FileFormat::picture},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(tools::file_format_of(bytes_of(test.file)), test.format);
    }
}

TEST(FileFormat, RefusesTheFormatsItKnowsAndDoesNotRead) {
    struct Case {
        FileFormat format;
        std::string_view detail;
    };
    const Case cases[] = {
        {FileFormat::gif, "a GIF image: convert it to PNG first"},
        {FileFormat::webp, "a WebP image: convert it to PNG first"},
        {FileFormat::tiff, "a TIFF image: convert it to PNG first"},
        {FileFormat::run_length_tga, "a run-length compressed TGA image: convert it to PNG first"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.detail);
        EXPECT_TRUE(tools::is_refused_image(test.format));
        EXPECT_FALSE(tools::is_readable_image(test.format));
        try {
            tools::refuse_image_format(test.format, "rx.gif");
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), "Unsupported image format");
            // The name given appears here only; the detail follows the format, whatever the name's
            // ending.
            EXPECT_EQ(error.operation(), "reading rx.gif");
            EXPECT_EQ(error.detail(), test.detail);
        }
    }
    for (const FileFormat format : {FileFormat::png, FileFormat::jpeg, FileFormat::bmp}) {
        EXPECT_TRUE(tools::is_readable_image(format));
        EXPECT_FALSE(tools::is_refused_image(format));
    }
    // Neither predicate holds for these two, so a false from one does not imply a true from the
    // other.
    for (const FileFormat format : {FileFormat::tga, FileFormat::picture}) {
        EXPECT_FALSE(tools::is_readable_image(format));
        EXPECT_FALSE(tools::is_refused_image(format));
    }
}

}  // namespace
