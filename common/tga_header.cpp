/*
 * Decodes the start of a file into a TgaHeader and puts such a header into words. Only
 * parse_tga_header() touches raw bytes and turns away values outside its lists; the other
 * functions take the struct as it is. Run-length types are folded onto their uncompressed ones, so
 * that the colour map check and the wording treat both forms alike.
 */
#include "common/tga_header.h"

#include <algorithm>
#include <array>

#include "common/picture_layout.h"

namespace common {

namespace {

constexpr std::size_t k_header_bytes = picture::k_header_bytes;

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // The low byte comes first: 0x40 0x01 gives 0x0140, which is 320. The caller must make sure
    // that offset + 1 lies inside the span.
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

bool is_one_of(std::uint8_t value, std::initializer_list<std::uint8_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

std::uint8_t uncompressed_type(const TgaHeader& header) {
    // Type 10 becomes 2; a type outside 9 to 11 passes unchanged.
    return is_run_length(header) ? static_cast<std::uint8_t>(header.image_type - k_tga_run_length)
                                 : header.image_type;
}

}  // namespace

std::optional<TgaHeader> parse_tga_header(std::span<const std::uint8_t> file) {
    // The fixed offsets below reach up to byte 17 and rely on this test.
    if (file.size() < k_header_bytes) {
        return std::nullopt;
    }
    TgaHeader header;
    header.id_length = file[0];
    header.colour_map_type = file[1];
    header.image_type = file[2];
    header.colour_map_length = read_u16(file, 5);
    header.colour_map_entry_bits = file[7];
    header.width = read_u16(file, 12);
    header.height = read_u16(file, 14);
    header.bits_per_pixel = file[16];
    header.descriptor = file[17];

    if (header.colour_map_type > 1 || !is_one_of(header.image_type, {1, 2, 3, 9, 10, 11})) {
        return std::nullopt;
    }
    // The map's length and entry size count only when a map is declared; with type 0 they may hold
    // anything.
    if (header.colour_map_type == 1 &&
        (header.colour_map_length == 0 || !is_one_of(header.colour_map_entry_bits, {15, 16, 24, 32}))) {
        return std::nullopt;
    }
    // A colour-mapped image is nothing without its colour map.
    if (uncompressed_type(header) == k_tga_colour_mapped && header.colour_map_type != 1) {
        return std::nullopt;
    }
    if (!is_one_of(header.bits_per_pixel, {8, 15, 16, 24, 32}) || header.width == 0 || header.height == 0 ||
        (header.descriptor & 0xC0) != 0) {
        return std::nullopt;
    }
    return header;
}

bool describes_picture(const TgaHeader& header) {
    // An id or a colour map would lie between the header and the pixels and move the rows away
    // from byte 18. The descriptor is not looked at, so either row order is accepted.
    return header.id_length == 0 && header.colour_map_type == 0 && header.image_type == k_tga_true_colour &&
           header.bits_per_pixel == 24 && header.width == picture::k_width && header.height == picture::k_height;
}

bool is_run_length(const TgaHeader& header) {
    // Type 8 itself is left out, as it would fold to type 0.
    return header.image_type > k_tga_run_length && header.image_type <= k_tga_run_length + k_tga_grey;
}

std::string describe_layout(const TgaHeader& header) {
    constexpr std::array<std::string_view, 4> k_kinds = {"", "colour-mapped", "true colour", "grey"};
    // Slot 0 of k_kinds is a filler that keeps type numbers usable as indexes. A header that was
    // not parsed may hold a type such as 32, which is then named by its number.
    const std::uint8_t kind = uncompressed_type(header);
    std::string text = std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels, " +
                       std::to_string(header.bits_per_pixel) + " bits a pixel, " +
                       (kind > 0 && kind < k_kinds.size() ? std::string(k_kinds[kind])
                                                          : "image type " + std::to_string(header.image_type));
    if (is_run_length(header)) {
        text += ", run-length compressed";
    }
    if (header.id_length != 0) {
        text += ", an image id of " + std::to_string(header.id_length) +
                (header.id_length == 1 ? " byte" : " bytes");
    }
    if (header.colour_map_type == 1) {
        text += ", a colour map of " + std::to_string(header.colour_map_length) +
                (header.colour_map_length == 1 ? " entry" : " entries");
    }
    return text;
}

std::string picture_layout_description() {
    // This text is fixed, so a change to the picture's size or to describes_picture() has to be
    // repeated here.
    return "320 x 256 pixels, 24 bits a pixel, true colour, uncompressed, with no image id or colour map";
}

}  // namespace common
