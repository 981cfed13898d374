#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

// One 8-bit RGB colour.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// An 8-bit RGB image held top row first, each pixel as red, green, blue.
struct RgbImage {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

    RgbImage() = default;
    RgbImage(std::size_t image_width, std::size_t image_height)
        : width(image_width), height(image_height), rgb(image_width * image_height * 3) {}

    std::uint8_t* pixel(std::size_t x, std::size_t y) { return &rgb[(y * width + x) * 3]; }
    const std::uint8_t* pixel(std::size_t x, std::size_t y) const { return &rgb[(y * width + x) * 3]; }

    // Paints one pixel; a point outside the image is not drawn.
    void set(std::size_t x, std::size_t y, Rgb colour) {
        if (x < width && y < height) {
            std::uint8_t* target = pixel(x, y);
            target[0] = colour.red;
            target[1] = colour.green;
            target[2] = colour.blue;
        }
    }
};

}  // namespace tools
