#pragma once

#include <string>

namespace common {

// The number text form: a sign character (a blank for zero and positive
// values, '-' for negative ones), the decimal digits without leading zeros,
// one trailing blank. 0 is " 0 ", 42 is " 42 ", -5 is "-5 ".
std::string number_text(int value);

}  // namespace common
