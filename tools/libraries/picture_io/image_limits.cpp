#include "tools/libraries/picture_io/image_limits.h"

namespace tools {

// The words below give the limits in figures.
static_assert(k_max_image_side == 16'384 && k_max_image_pixels == 67'108'864);

std::optional<std::string> image_too_large(std::size_t width, std::size_t height) {
    const std::string image = "an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width > k_max_image_side || height > k_max_image_side) {
        return image + " is too large (at most 16,384 pixels a side)";
    }
    if (width * height > k_max_image_pixels) {
        return image + " is too large (at most 67,108,864 pixels in all)";
    }
    return std::nullopt;
}

}  // namespace tools
