#pragma once

#include <string_view>

namespace platform {

// Whether the terminal type `term` (the TERM setting) takes the escape
// sequences of a VT terminal: it is set, it is not "dumb", and the terminfo
// database knows it as a terminal that can place its cursor. Anything else
// gets plain text.
bool terminal_takes_escapes(std::string_view term);

// Whether standard output is a terminal that takes them, by its TERM setting.
bool standard_output_takes_escapes();

}  // namespace platform
