#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The 18 bytes that begin a picture, read as the header of a TGA file. The
// restorer copies them unread; they decide only whether a file is the
// picture its header says, or a TGA file of another layout.
namespace common {

// The fields of a TGA file's header; two-byte fields are little-endian.
struct TgaHeader {
    std::uint8_t id_length = 0;          // byte 0: bytes of image id after the header
    std::uint8_t colour_map_type = 0;    // byte 1: 0 none, 1 present
    std::uint8_t image_type = 0;         // byte 2: 1, 2, 3 uncompressed; 9, 10, 11 run-length
    std::uint16_t colour_map_length = 0; // bytes 5 and 6: entries
    std::uint8_t colour_map_entry_bits = 0;  // byte 7
    std::uint16_t width = 0;             // bytes 12 and 13
    std::uint16_t height = 0;            // bytes 14 and 15
    std::uint8_t bits_per_pixel = 0;     // byte 16
    std::uint8_t descriptor = 0;         // byte 17: alpha bits, origin bits 0x10 and 0x20
};

// The TGA image types.
inline constexpr std::uint8_t k_tga_colour_mapped = 1;
inline constexpr std::uint8_t k_tga_true_colour = 2;
inline constexpr std::uint8_t k_tga_grey = 3;
// The run-length compressed form of type n is type n + 8.
inline constexpr std::uint8_t k_tga_run_length = 8;

// The header at the start of `file` when its first 18 bytes are one that a
// TGA file can have: a colour map type of 0 or 1, an image type of 1, 2, 3,
// 9, 10 or 11 (a colour-mapped one with a colour map, of 15, 16, 24 or 32
// bits an entry), 8, 15, 16, 24 or 32 bits a pixel, a width and a height
// of at least 1, and the descriptor's two top bits clear. None for anything
// else, fewer bytes among it: such bytes are no TGA header.
std::optional<TgaHeader> parse_tga_header(std::span<const std::uint8_t> file);

// Whether the header describes the picture: an uncompressed true colour
// image of 320 x 256 pixels, 24 bits a pixel, with no image id and no
// colour map, so that its 256 rows of 960 bytes follow it directly (in the
// row order its descriptor gives).
bool describes_picture(const TgaHeader& header);

// Whether the image type is one of the run-length compressed ones.
bool is_run_length(const TgaHeader& header);

// The layout a header describes, in words for a message: "320 x 256
// pixels, 32 bits a pixel, true colour", then ", run-length compressed",
// ", an image id of 3 bytes" and ", a colour map of 256 entries" where they
// apply.
std::string describe_layout(const TgaHeader& header);

// The picture's own layout in the same words.
std::string picture_layout_description();

}  // namespace common
