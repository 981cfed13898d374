#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The largest image an image reader decodes: a side of `side` pixels and
// `pixels` in all. A reader checks the size its file declares before it
// decodes a pixel, so that a few bytes cannot make it fill a large image.
struct ImageLimits {
    std::size_t side = 0;
    std::size_t pixels = 0;

    bool admit(std::size_t width, std::size_t height) const {
        return width <= side && height <= side && width * height <= pixels;
    }
    // Why an image of width x height pixels is refused, for a message.
    std::string refusal(std::size_t width, std::size_t height) const {
        return "an image of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is too large to read (at most " + std::to_string(side) + " pixels a side and " +
               std::to_string(pixels) + " in all)";
    }
};

// The tools' limits: a side of 16384 pixels and 64 million pixels in all (a
// photo of 40 megapixels fits; its RGB bytes take 120 MB).
inline constexpr ImageLimits k_image_limits{.side = 16384, .pixels = std::size_t{64} << 20};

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
