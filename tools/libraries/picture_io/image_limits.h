#pragma once

#include <cstddef>
#include <string>

namespace tools {

// The largest image an image reader decodes: a side of `side` pixels and
// `pixels` in all. A reader checks the size its file declares before it
// decodes a pixel, so that a few bytes cannot make it fill a large image.
struct ImageLimits {
    std::size_t side = 0;
    std::size_t pixels = 0;

    // Whether an image of width x height pixels is within both limits.
    bool admit(std::size_t width, std::size_t height) const {
        // Both sides are within `side` before they are multiplied, so the
        // product of sizes a file declares cannot wrap.
        return width <= side && height <= side && width * height <= pixels;
    }

    // Why admit() refuses an image of width x height pixels, for a message:
    // "an image of 16385 x 100 pixels is too large (at most 16,384 pixels a
    // side)", or "(at most 67,108,864 pixels in all)" for an image whose
    // sides are within the limit.
    std::string refusal(std::size_t width, std::size_t height) const;
};

// The tools' limits: a side of 16,384 pixels and 64 Mi (67,108,864) pixels in
// all (a photo of 40 megapixels fits; its RGB bytes take 120 MB).
inline constexpr ImageLimits k_image_limits{.side = 16384, .pixels = std::size_t{64} << 20};

}  // namespace tools
