#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace test_support {

// An 8-bit palette picture as read back from a PNG file.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;                 // row by row
    std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue
};

// Reads a palette PNG such as a screenshot with libpng's simplified reader,
// apart from the programs' own PNG code: the colour indices as stored and the
// palette. Throws std::runtime_error when the file is no palette PNG.
IndexedImage read_indexed_png(const std::filesystem::path& path);

}  // namespace test_support
