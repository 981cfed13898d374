#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/libraries/picture_io/conversion.h"

namespace tools_fixtures {

// The PNG image that `picconv to-png` makes of a picture, as a restored
// picture written as an image is expected to be.
inline std::string png_of(std::string_view picture) {
    const auto png = tools::picture_to_png(
        std::span(reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()), "picture");
    return std::string(png.begin(), png.end());
}

}  // namespace tools_fixtures
