/*
 * Builds the text that says why an image was refused, naming the side limit when a side breaks it
 * and otherwise the limit on pixels in all.
 */
#include "tools/libraries/picture_io/image_limits.h"

namespace tools {

namespace {

// A count in figures grouped by threes with commas: 67108864 is "67,108,864".
std::string grouped_figures(std::size_t count) {
    std::string figures = std::to_string(count);
    // Works from the right, so an insertion never shifts a place still to come: 67108864 gets
    // commas at 5, then 2.
    for (std::size_t end = figures.size(); end > 3; end -= 3) {
        figures.insert(end - 3, 1, ',');
    }
    return figures;
}

}  // namespace

std::string ImageLimits::refusal(std::size_t width, std::size_t height) const {
    const std::string image = "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels is too large (at most ";
    if (width > side || height > side) {
        return image + grouped_figures(side) + " pixels a side)";
    }
    return image + grouped_figures(pixels) + " pixels in all)";
}

}  // namespace tools
