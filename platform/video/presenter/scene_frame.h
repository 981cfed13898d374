#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/video/presenter/picture_presenter.h"

namespace platform {

// The caption band below the pictures: one line of the VGA 8 x 8 font.
inline constexpr int k_caption_height = 16;
// The blank columns between two pictures, at scale 1.
inline constexpr int k_picture_gap = 8;
// Larger than this, a picture only grows coarse.
inline constexpr int k_largest_picture_scale = 3;
// The frame's ground, and the colour of its text.
inline constexpr std::uint32_t k_frame_ground = 0x202020;
inline constexpr std::uint32_t k_frame_text = 0xE0E0E0;

// A frame as drawn: pixels 0xRRGGBB, top row first.
struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The width and height the scene's pictures take side by side at `scale`
// (without the caption); a scene without a picture takes one picture's
// place of 320 x 256.
std::pair<int, int> pictures_size(const PictureScene& scene, int scale);

// The largest whole scale, 1 to k_largest_picture_scale, at which the
// pictures and the caption fit in `width` x `height`; 1 when none does.
int fitting_scale(const PictureScene& scene, int width, int height);

// The scene drawn in a frame of `width` x `height`: the pictures at
// fitting_scale(), each pixel a square of scale x scale, from the top left
// corner and centred across; the caption (when `with_caption`) in the band
// of the bottom k_caption_height rows, cut at the frame's width; the message
// of a scene without a picture in the middle.
RgbFrame draw_scene(const PictureScene& scene, int width, int height, bool with_caption);

}  // namespace platform
