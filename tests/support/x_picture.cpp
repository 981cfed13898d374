/*
 * Turns a dump of an X server's root window into a grid of RGB pixels and finds the part of it
 * that is not black. take_picture() runs xwd against the given server and hands its standard
 * output to parse_xwd(), which checks the header before it reads a pixel. The resulting Desktop
 * can then go to shown_area(). A failed xwd or a layout that does not fit is thrown as
 * std::runtime_error.
 */
#include "tests/support/x_picture.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/process.h"

namespace test_support {

namespace {

std::uint32_t big_endian_32(const std::string& bytes, std::size_t offset) {
    auto byte = [&](std::size_t index) { return std::uint32_t{static_cast<std::uint8_t>(bytes[offset + index])}; };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

int lowest_bit(std::uint32_t mask) {
    int shift = 0;
    // A mask of zero has no bit to find, so the loop ends at once with 0; 0xFF00 gives 8.
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "(" << int{colour.red} << "," << int{colour.green} << "," << int{colour.blue} << ")";
}

// An XWD file: a header of big-endian 32-bit fields, the window name, the
// colour map, then the pixels row by row.
Desktop parse_xwd(const std::string& file) {
    enum Field {
        header_size = 0, pixmap_width = 4, pixmap_height = 5, byte_order = 7, bits_per_pixel = 11,
        bytes_per_line = 12, red_mask = 14, green_mask = 15, blue_mask = 16, colour_count = 19
    };
    auto field = [&](Field index) { return big_endian_32(file, static_cast<std::size_t>(index) * 4); };
    // The last field used is number 19, which ends at byte 80, so 100 bytes hold them all.
    if (file.size() < 100) {
        throw std::runtime_error("no XWD header");
    }
    Desktop desktop;
    desktop.width = static_cast<int>(field(pixmap_width));
    desktop.height = static_cast<int>(field(pixmap_height));
    std::size_t bytes = field(bits_per_pixel) / 8;
    std::size_t line = field(bytes_per_line);
    // The header size takes in the window name, so only the colour map, 12 bytes an entry, is left
    // to skip: 107 and 256 entries give 3179.
    std::size_t start = field(header_size) + field(colour_count) * 12;
    // Pixels of 24 or 32 bits give 3 or 4 bytes and pass; 16 bits give 2 and are refused.
    if (bytes < 3 || file.size() < start + line * static_cast<std::size_t>(desktop.height)) {
        throw std::runtime_error("unexpected XWD layout");
    }
    bool most_significant_first = field(byte_order) == 1;
    std::uint32_t masks[3] = {field(red_mask), field(green_mask), field(blue_mask)};
    desktop.pixels.resize(static_cast<std::size_t>(desktop.width) * desktop.height);
    for (int y = 0; y < desktop.height; ++y) {
        for (int x = 0; x < desktop.width; ++x) {
            // Rows lie bytes_per_line apart, since a row may end in padding.
            std::size_t offset = start + static_cast<std::size_t>(y) * line + static_cast<std::size_t>(x) * bytes;
            std::uint32_t value = 0;
            for (std::size_t index = 0; index < bytes; ++index) {
                auto byte = std::uint32_t{static_cast<std::uint8_t>(file[offset + index])};
                // The bytes 11 22 33 (hex) become 0x112233 with the most significant first,
                // otherwise 0x332211.
                value |= most_significant_first ? byte << (8 * (bytes - 1 - index)) : byte << (8 * index);
            }
            auto component = [&](int which) {
                // Mask 0xFF0000 takes 0x110000 out of 0x112233, and the shift by 16 leaves 0x11.
                return static_cast<std::uint8_t>((value & masks[which]) >> lowest_bit(masks[which]));
            };
            desktop.pixels[static_cast<std::size_t>(y) * desktop.width + x] = {component(0), component(1),
                                                                                component(2)};
        }
    }
    return desktop;
}

Desktop take_picture(const VirtualXServer& server) {
    test_support::ProcessOptions options;
    options.arguments = {"-root", "-display", server.name(), "-silent"};
    auto result = test_support::run_process("/usr/bin/xwd", options);
    if (result.exit_status != 0) {
        throw std::runtime_error("xwd failed: " + result.standard_error);
    }
    return parse_xwd(result.standard_output);
}


std::optional<Box> shown_area(const Desktop& desktop) {
    // The edges start outside the picture, so the first pixel that is not black sets all four, and
    // right stays -1 if there is none.
    int left = desktop.width, top = desktop.height, right = -1, bottom = -1;
    for (int y = 0; y < desktop.height; ++y) {
        for (int x = 0; x < desktop.width; ++x) {
            if (!(desktop.at(x, y) == Rgb{})) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    // Both edges belong to the box, hence the 1: columns 10 to 19 are 10 wide.
    return Box{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace test_support
