#pragma once

#include <filesystem>
#include <vector>

#include "tools/libraries/picture_io/rgb_image.h"

// Photographs to send: the ones Debian's mate-backgrounds package installs,
// cut to pictures when they are needed (their licence is not the project's,
// so no picture of them is kept).
namespace tools::radio_channel {

// Where mate-backgrounds puts its photographs of nature.
inline const std::filesystem::path k_photograph_directory = "/usr/share/backgrounds/mate/nature";

// The JPEG files in `directory`, in name order. Throws std::runtime_error
// when there is none (the package is not installed).
std::vector<std::filesystem::path> photographs_in(const std::filesystem::path& directory);

// Six pictures (320 x 256) of a photograph: its largest 5:4 window, centred,
// and five smaller ones at different places and scales, each scaled down as
// the tools fit an image.
std::vector<RgbImage> pictures_of_photograph(const std::filesystem::path& photograph);

// Eighteen pictures of a photograph: windows at three scales (the largest
// 5:4 window, 0.6 and 0.35 of it), each at six places (the centre and near
// the four corners and the top edge of the room left around it).
std::vector<RgbImage> pictures_at_places_and_scales(const std::filesystem::path& photograph);

// The same of every photograph in `directory`, in name order.
std::vector<RgbImage> pictures_at_places_and_scales_in(const std::filesystem::path& directory);

}  // namespace tools::radio_channel
