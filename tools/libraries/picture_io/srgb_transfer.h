#pragma once

#include <cstdint>

namespace tools {

// The sRGB byte of a linear light value (IEC 61966-2-1): the transfer
// function's value, clamped to 0 to 1, times 255, rounded to the nearest
// whole number.
std::uint8_t srgb_byte_by_formula(double light);

// The byte srgb_byte_by_formula() gives, found among the 255 light values at
// which it steps up (worked out once, from the formula) instead of by a power
// function for every value.
std::uint8_t srgb_byte(double light);

}  // namespace tools
