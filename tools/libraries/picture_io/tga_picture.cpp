/*
 * Turns TGA file bytes into an RgbImage and back. Decoding checks the header fields one after
 * another, ending in a thrown DosError at the first that does not fit, and only then works out
 * where the pixels begin and copies them. Encoding starts from k_picture_header, patches in the
 * size and the descriptor, and fills in the pixels behind it. Both directions share one row walk,
 * which checks the buffer's size and maps stored rows to image rows, and one copy that swaps red
 * and blue.
 */
#include "tools/libraries/picture_io/tga_picture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/tga_header.h"
#include "platform/core/dos_error.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

namespace {

constexpr std::size_t k_header_bytes = std::tuple_size_v<decltype(k_picture_header)>;
constexpr std::uint8_t k_true_colour = 2;

// Low byte first: 0x40, 0x01 gives 0x0140, which is 320. The caller must make sure that offset + 1
// lies within `bytes`.
std::size_t read_u16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::size_t>(bytes[offset]) | static_cast<std::size_t>(bytes[offset + 1]) << 8;
}

// Gives two digits for every value, the high four bits first, so 3 becomes "03".
std::string hex_byte(std::uint8_t value) {
    constexpr std::string_view k_digits = "0123456789ABCDEF";
    return {k_digits[value >> 4], k_digits[value & 0x0F]};
}

// Does not return, so the code after a failed check's call can rely on the check having passed.
[[noreturn]] void refuse(std::string_view source, const std::string& what) {
    throw platform::DosError(messages::k_unsupported_tga, "reading " + std::string(source), what);
}

// Calls `visit(offset, y)` for every row y of a width x height image in the
// order a TGA file stores them, its rows in `order`; `offset` is where the
// row begins among the stored pixels, which must hold `pixel_bytes`.
template <typename Visit>
void for_each_stored_row(std::size_t pixel_bytes, std::size_t width, std::size_t height, RowOrder order,
                         Visit visit) {
    if (pixel_bytes != width * height * 3) {
        throw std::invalid_argument("TGA pixels: width * height * 3 bytes");
    }
    // A width of 0 passes the size check with no bytes at any height; stopping here keeps `visit`
    // from asking for the pixel at x = 0 of a row that has none.
    if (width == 0) {
        return;
    }
    for (std::size_t stored_row = 0; stored_row < height; ++stored_row) {
        // At 320 x 256 each row takes 960 bytes; bottom first, stored row 0 is y = 255 and stored
        // row 255, at offset 244,800, is y = 0.
        visit(stored_row * width * 3, order == RowOrder::top_first ? stored_row : height - 1 - stored_row);
    }
}

// Copies `count` pixels of three bytes, the first and the third of each
// swapped: B, G, R becomes R, G, B, and back.
void copy_swapping_red_and_blue(const std::uint8_t* from, std::uint8_t* to, std::size_t count) {
    // `from` and `to` must be different memory: in place, the first assignment would overwrite the
    // byte that the third still needs.
    for (std::size_t pixel = 0; pixel < count; ++pixel, from += 3, to += 3) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
    }
}

}  // namespace

RowOrder tga_row_order(std::uint8_t descriptor, std::string_view source) {
    // Tested before the top bit, so 0x30 is refused although it also says top row first. Bits
    // other than these two do not matter here: 0x28 gives top_first.
    if ((descriptor & k_right_origin_bit) != 0) {
        refuse(source, "descriptor 0x" + hex_byte(descriptor) +
                           ": its rows are stored right to left (bit 0x10), which no picture does");
    }
    return (descriptor & k_top_origin_bit) != 0 ? RowOrder::top_first : RowOrder::bottom_first;
}

void write_tga_pixels(const RgbImage& image, RowOrder order, std::span<std::uint8_t> pixels) {
    for_each_stored_row(pixels.size(), image.width, image.height, order, [&](std::size_t offset, std::size_t y) {
        copy_swapping_red_and_blue(image.pixel(0, y), pixels.data() + offset, image.width);
    });
}

RgbImage read_tga_pixels(std::span<const std::uint8_t> pixels, std::size_t width, std::size_t height,
                         RowOrder order) {
    RgbImage image(width, height);
    for_each_stored_row(pixels.size(), width, height, order, [&](std::size_t offset, std::size_t y) {
        copy_swapping_red_and_blue(pixels.data() + offset, image.pixel(0, y), width);
    });
    return image;
}

bool is_tga_picture_header(std::span<const std::uint8_t> header) {
    const auto parsed = common::parse_tga_header(header);
    // The test of `parsed` comes first because there is nothing to dereference when parsing gave
    // no header.
    return parsed && common::describes_picture(*parsed);
}

RgbImage decode_tga(std::span<const std::uint8_t> file, std::string_view source, const ImageLimits& limits) {
    // Must come before the reads below, which go up to byte 17 at fixed offsets.
    if (file.size() < k_header_bytes) {
        refuse(source, "the file holds " + std::to_string(file.size()) +
                           " bytes, less than the 18-byte header");
    }
    const std::size_t id_bytes = file[0];
    const std::uint8_t colour_map_type = file[1];
    const std::uint8_t image_type = file[2];
    const std::size_t colour_map_entries = read_u16(file, 5);
    const std::size_t colour_map_entry_bits = file[7];
    const std::size_t width = read_u16(file, 12);
    const std::size_t height = read_u16(file, 14);
    const std::size_t bits_per_pixel = file[16];
    const std::uint8_t descriptor = file[17];

    if (image_type != k_true_colour) {
        refuse(source, "image type " + std::to_string(image_type) +
                           "; only type 2 (uncompressed true colour) is read");
    }
    if (colour_map_type > 1) {
        refuse(source, "colour map type " + std::to_string(colour_map_type) + "; only 0 or 1 is read");
    }
    if (bits_per_pixel != 24) {
        refuse(source, std::to_string(bits_per_pixel) + " bits per pixel; only 24 is read");
    }
    const RowOrder order = tga_row_order(descriptor, source);
    if (width == 0 || height == 0) {
        refuse(source, "an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
    // Checked before read_tga_pixels() creates an image of the size that the header claims.
    if (!limits.admit(width, height)) {
        refuse(source, limits.refusal(width, height));
    }
    // A true colour image may still carry a colour map, which it does not use.
    const std::size_t colour_map_bytes =
        colour_map_type == 1 ? colour_map_entries * ((colour_map_entry_bits + 7) / 8) : 0;
    // Map entries take whole bytes: 256 entries of 15 bits take 2 bytes each, so with no image id
    // the pixels begin at 18 + 512 = 530.
    const std::size_t pixel_offset = k_header_bytes + id_bytes + colour_map_bytes;
    const std::size_t pixel_bytes = width * height * 3;
    if (file.size() < pixel_offset + pixel_bytes) {
        refuse(source, "the file holds " + std::to_string(file.size()) + " bytes; a " +
                           std::to_string(width) + " x " + std::to_string(height) + " image needs " +
                           std::to_string(pixel_offset + pixel_bytes));
    }

    // The span is cut to exactly width * height * 3 bytes, as the row walk throws on any other
    // size, trailing bytes included.
    return read_tga_pixels(file.subspan(pixel_offset, pixel_bytes), width, height, order);
}

std::vector<std::uint8_t> encode_tga(const RgbImage& image, RowOrder order) {
    std::vector<std::uint8_t> file(k_header_bytes + image.rgb.size());
    std::copy(k_picture_header.begin(), k_picture_header.end(), file.begin());
    // Sizes are stored low byte first: a width of 320 (0x0140) becomes 0x40, 0x01.
    file[12] = static_cast<std::uint8_t>(image.width & 0xFF);
    file[13] = static_cast<std::uint8_t>(image.width >> 8);
    file[14] = static_cast<std::uint8_t>(image.height & 0xFF);
    file[15] = static_cast<std::uint8_t>(image.height >> 8);
    if (order == RowOrder::top_first) {
        file[17] |= k_top_origin_bit;
    }
    write_tga_pixels(image, order, std::span(file).subspan(k_header_bytes));
    return file;
}

}  // namespace tools
