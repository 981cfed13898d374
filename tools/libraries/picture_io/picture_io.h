#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/dos_path.h"
#include "tools/libraries/picture_io/image_limits.h"
#include "tools/libraries/picture_io/output_name.h"
#include "tools/libraries/picture_io/rgb_image.h"
#include "tools/libraries/picture_io/tga_picture.h"

// Pictures in and out as the tools read and write them. An image (PNG,
// JPEG, BMP) has no file order of its own: it maps to the cipher's lines as
// a TGA file with the bottom row first stores it, the header `picconv
// from-png` writes, then the rows from the bottom up, each pixel as blue,
// green, red.
namespace tools {

// What an input picture was read from.
enum class InputKind { png, jpeg, bmp, picture };

// What to do with an image of another size than a picture's.
enum class ImageSize {
    refuse,    // refused, naming --fit (an image to shuffle or to convert)
    fit,       // scaled and cropped to it
    received,  // a received shuffled picture, whose lines scaling would mix: an
               // image of exactly 640 x 512 pixels (a picture saved at twice
               // its size) is read at half size, any other size refused
};

// What to do with a picture file shorter than a picture.
enum class ShortInput {
    refuse,           // refused, naming the file and --pad
    pad_with_zeros,   // read as if zero bytes followed it
    refuse_received,  // refused as a received file, which the operation names and nothing pads
};

struct InputRules {
    ImageSize image_size = ImageSize::refuse;
    ShortInput short_input = ShortInput::refuse;
    // The largest image decoded (a fuzzing build reads under smaller ones).
    ImageLimits limits = k_image_limits;
};

// A picture as read from an input file.
struct InputPicture {
    std::vector<std::uint8_t> bytes;  // common::picture::k_file_bytes of them
    InputKind kind = InputKind::picture;
    // What the reading did that the user must be told, such as reading an
    // image at half size; empty for nothing.
    std::string note;
};

// A PNG, JPEG or BMP image (told by its signature) at the size of a
// picture: another size is refused with "Wrong picture size" (naming
// --fit), or with ImageSize::fit scaled and cropped to it. An image format
// the tools know but do not read (GIF, WebP, TIFF, run-length compressed
// TGA) fails with "Unsupported image format" ("a GIF image: convert it to
// PNG first"), a TGA file or picture with "Not an image", anything else
// with "Unreadable PNG file". An image larger than `limits` is refused by
// its reader before its pixels are decoded ("Unreadable PNG file",
// "Unreadable JPEG file", "Unsupported BMP file"). `source` names the file
// in messages. ImageSize::received is picture_from_file()'s alone.
RgbImage picture_image_from_file(std::span<const std::uint8_t> file, std::string_view source, ImageSize image_size,
                                 const ImageLimits& limits = k_image_limits);

// The largest input file the tools read.
inline constexpr std::uint64_t k_max_input_bytes = std::uint64_t{256} << 20;

// The picture of an image of the picture's size by the images' line order:
// the tools' picture header (k_picture_header), then the image's rows from
// the bottom up, each pixel as blue, green, red.
std::vector<std::uint8_t> picture_of_image(const RgbImage& image);

// The image that the lines of `picture` show when its rows are stored in
// `order`; its header is not looked at.
RgbImage image_of_lines(std::span<const std::uint8_t> picture, RowOrder order);

// The picture an input file stands for, told by its first bytes:
//  - a PNG, JPEG or BMP image, as picture_image_from_file() reads it (with
//    ImageSize::received a 640 x 512 image read at half size, and said in
//    the note), becomes a picture by the images' line order;
//  - GIF, WebP, TIFF and run-length compressed TGA files are refused with
//    "Unsupported image format";
//  - a file whose first 18 bytes are a TGA header that does not describe the
//    picture (common::describes_picture()) is an image when it is an
//    uncompressed 24-bit true colour one: fitted with ImageSize::fit,
//    refused with "Wrong picture size" for another size, with
//    ImageSize::received read at half size when 640 x 512; any other such
//    TGA file is refused with "Unsupported TGA file", naming its layout;
//  - any other file (the picture's TGA header, or 18 bytes that are no TGA
//    header) is a picture with that header: its first 245,778 bytes are
//    taken (a TGA footer beyond them is dropped), and a shorter file is
//    refused with "Picture too short" or padded with zero bytes.
// Messages say "reading `source`" (such as "reading the input picture") and
// name the file as `file_name`. A picture file's bytes become the picture's
// in place.
InputPicture picture_from_file(std::vector<std::uint8_t> file, std::string_view source,
                               std::string_view file_name, InputRules rules);

// Reads `path` whole and makes a picture of it as picture_from_file does,
// naming the file by its path; a file too large is refused as far larger
// than `what_fits`. The picture's note, when it has one, goes to standard
// error as a warning.
InputPicture read_input_picture(const platform::ResolvedPath& path, std::string_view source, InputRules rules,
                                std::string_view what_fits = "a picture or an image to send");

// The order in which a picture with the 18-byte `header` stores its rows: a
// plain TGA header of 320 x 256 pixels says it by its descriptor (bit 0x20
// honoured, bit 0x10 refused with "Unsupported TGA file"), as `picconv
// to-png` reads it; any other header has the images' line order.
RowOrder picture_row_order(std::span<const std::uint8_t> header, std::string_view source);

// The image that a picture shows: its lines in picture_row_order().
RgbImage image_of_picture(std::span<const std::uint8_t> picture, std::string_view source);

// The file that `picture` is written as, as `kind` says: the picture itself,
// or a PNG or JPEG image (encode_jpeg()) of what it shows. Its lines came
// from an input of `input_kind` (moved by a key, or not): an image's were
// laid out bottom row first and show so, its header unread; a picture
// file's show as image_of_picture() says. `source` names the input in messages.
std::vector<std::uint8_t> output_file_of(std::vector<std::uint8_t> picture, InputKind input_kind,
                                         std::string_view source, OutputKind kind);

// Replaces `path` with output_file_of() the picture, complete or not at all.
void write_output_picture(const platform::ResolvedPath& path, std::vector<std::uint8_t> picture,
                          InputKind input_kind, std::string_view source, OutputKind kind,
                          const std::string& operation);

}  // namespace tools
