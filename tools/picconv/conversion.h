#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tools {

// A picture file (an uncompressed 24-bit 320 x 256 TGA file, either origin)
// as an 8-bit RGB PNG. Fails with "Unsupported TGA file" for a file it cannot
// read and "Wrong picture size" for another size; `source` names the file.
std::vector<std::uint8_t> picture_to_png(std::span<const std::uint8_t> picture, std::string_view source);

// A 320 x 256 PNG as a picture file: the standard header (top-left origin,
// descriptor 0x20) and 256 rows of B, G, R pixels, 245,778 bytes. Fails with
// "Unreadable PNG file" or "Wrong picture size"; `source` names the file.
std::vector<std::uint8_t> png_to_picture(std::span<const std::uint8_t> png, std::string_view source);

}  // namespace tools
