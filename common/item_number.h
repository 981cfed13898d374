#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace common {

// The value of the number at the start of an integer item's text: a decimal
// number (sign, digits, point, fraction, an E or D exponent) or &H hex, &O or
// & octal digits, with blanks, TABs, LFs, CRs and 0x00 bytes ignored before
// and between its characters. The number ends at the first character that
// does not fit; no number gives 0. The value is rounded to the nearest
// integer, a half to the even neighbour, exactly for any length of text.
// Nothing when the result lies outside -32768 to 32767.
std::optional<std::int16_t> item_number_value(std::string_view text);

}  // namespace common
