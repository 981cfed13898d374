#pragma once

#include <string_view>

namespace platform {

// Writes one line to standard error: the program's name, ": ", `text`, its
// control bytes shown as their glyphs (see with_control_glyphs). For what a
// user must know although the run succeeds (a file left behind, a directory
// that could not be synced). Never fails.
void write_warning(std::string_view text);

}  // namespace platform
