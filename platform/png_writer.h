#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/vga_screen.h"

namespace platform {

// Writes the screen as an 8-bit palette PNG: each pixel value is the colour
// index, and PLTE holds all 256 registers, each component widened with
// widen_component. The file replaces an existing one only when complete.
// Throws DosError ("Path/File access error") when it cannot be written.
void write_screen_png(const std::filesystem::path& path, const VgaScreen& screen);

// An 8-bit palette picture as read back from a PNG file.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;                 // row by row
    std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue
};

// Reads an 8-bit palette PNG such as a screenshot. Throws DosError when the
// file cannot be read or is no such PNG.
IndexedImage read_indexed_png(const std::filesystem::path& path);

}  // namespace platform
