#include "tools/libraries/picture_io/srgb_transfer.h"

#include <algorithm>
#include <cstddef>
#include <array>
#include <bit>
#include <cmath>

namespace tools {

namespace {

// The least light value whose byte is `byte` or more. The formula's byte
// never falls as the light grows, and the bit patterns of the doubles from
// 0 to 1 are in their order, so a bisection over those patterns finds it.
double first_light_of(std::uint8_t byte) {
    auto low = std::bit_cast<std::uint64_t>(0.0);   // its byte is below `byte`
    auto high = std::bit_cast<std::uint64_t>(1.0);  // its byte is 255
    while (high - low > 1) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (srgb_byte_by_formula(std::bit_cast<double>(middle)) >= byte) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return std::bit_cast<double>(high);
}

// steps[b - 1] is the least light value whose byte is b or more.
const std::array<double, 255>& steps() {
    static const std::array<double, 255> table = [] {
        std::array<double, 255> values{};
        for (std::size_t byte = 1; byte <= values.size(); ++byte) {
            values[byte - 1] = first_light_of(static_cast<std::uint8_t>(byte));
        }
        return values;
    }();
    return table;
}

}  // namespace

std::uint8_t srgb_byte_by_formula(double light) {
    const double value = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1.0 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

std::uint8_t srgb_byte(double light) {
    // The byte is the number of steps at or below the light: a search that
    // takes 128, 64, ..., 1 more of them while the last one taken is.
    const auto& table = steps();
    std::size_t count = 0;
    for (std::size_t more = 128; more > 0; more /= 2) {
        count += table[count + more - 1] <= light ? more : 0;
    }
    return static_cast<std::uint8_t>(count);
}

}  // namespace tools
