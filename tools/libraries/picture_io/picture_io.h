#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/dos_path.h"
#include "tools/libraries/picture_io/rgb_image.h"
#include "tools/libraries/picture_io/tga_picture.h"

// Pictures in and out as the tools read and write them. An image (PNG,
// JPEG) has no file order of its own: it maps to the cipher's lines as a TGA
// file with the bottom row first stores it, the header `picconv from-png`
// writes, then the rows from the bottom up, each pixel as blue, green, red.
namespace tools {

// What an input file holds, told by its first bytes.
enum class InputKind { png, jpeg, picture };

// PNG or JPEG by its signature; anything else is a picture.
InputKind input_kind_of(std::span<const std::uint8_t> file);

// What to do with an image of another size than a picture's.
enum class ImageSize {
    refuse,    // refused, naming --fit (an image to shuffle or to convert)
    fit,       // scaled and cropped to it
    received,  // refused: a received shuffled picture, whose lines scaling would mix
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
};

// A PNG or JPEG image (told by its signature) at the size of a picture:
// another size is refused with "Wrong picture size" (naming --fit, or for
// ImageSize::received the size a shuffled picture restores at), or with
// ImageSize::fit scaled and cropped to it. Anything else fails with
// "Unreadable PNG file", and so does an image larger than `limits` (as
// "Unreadable JPEG file" for a JPEG). `source` names the file in messages.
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

// The picture an input file stands for. A PNG or JPEG image, as
// picture_image_from_file() gives it, becomes a picture by the images' line
// order; a TGA file of another size is fitted too with ImageSize::fit, and
// refused with "Wrong picture size" with ImageSize::refuse. Any other file
// (and such a TGA file with ImageSize::received) is a picture with an
// opaque 18-byte header: its first 245,778 bytes are taken (a TGA footer
// beyond them is dropped), and a shorter file is refused with "Picture too
// short" or padded with zero bytes. Messages
// say "reading `source`" (such as "reading the input picture") and name the
// file as `file_name`. A picture file's bytes become the picture's in place.
InputPicture picture_from_file(std::vector<std::uint8_t> file, std::string_view source,
                               std::string_view file_name, InputRules rules);

// Reads `path` whole and makes a picture of it as picture_from_file does,
// naming the file by its path; a file too large is refused as far larger
// than `what_fits`.
InputPicture read_input_picture(const platform::ResolvedPath& path, std::string_view source, InputRules rules,
                                std::string_view what_fits = "a picture or an image to send");

// The order in which a picture with the 18-byte `header` stores its rows: a
// plain TGA header of 320 x 256 pixels says it by its descriptor (bit 0x20
// honoured, bit 0x10 refused with "Unsupported TGA file"), as `picconv
// to-png` reads it; any other header has the images' line order.
RowOrder picture_row_order(std::span<const std::uint8_t> header, std::string_view source);

// The image that a picture shows: its lines in picture_row_order().
RgbImage image_of_picture(std::span<const std::uint8_t> picture, std::string_view source);

// What an output file is written as, told by its name.
enum class OutputKind { png, picture };

// A name ending in ".png" (in any case) is a PNG image; a JPEG name (".jpg",
// ".jpeg", ".jpe", ".jfif") is refused with "Lossy output refused", as the
// shuffled lines would not survive the compression; anything else is a
// picture.
OutputKind output_kind_for(std::string_view name, const std::string& operation);

// The file that `picture` is written as, as `kind` says: the picture itself,
// or a PNG image of what it shows. Its lines came from an input of
// `input_kind` (moved by a key, or not): an image's were laid out bottom row
// first and show so, its header unread; a picture file's show as
// image_of_picture() says. `source` names the input in messages.
std::vector<std::uint8_t> output_file_of(std::vector<std::uint8_t> picture, InputKind input_kind,
                                         std::string_view source, OutputKind kind);

// Replaces `path` with output_file_of() the picture, complete or not at all.
void write_output_picture(const platform::ResolvedPath& path, std::vector<std::uint8_t> picture,
                          InputKind input_kind, std::string_view source, OutputKind kind,
                          const std::string& operation);

}  // namespace tools
