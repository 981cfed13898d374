#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/dos_error.h"

namespace permforge {

// Writes the fatal error report through the console like any other text: a
// line break, the report line naming permforge, a line break; then, when the
// console is interactive, a line break, "Hit any key to return to system",
// the wait for one key, and a line break.
void write_fatal_report(platform::Console& console, const platform::DosError& error);

// A report line for the screen, in code page 437. The line mixes code page
// 437 (DOS paths, typed names) with UTF-8 (host paths): every valid UTF-8
// sequence is taken as UTF-8, every other byte as code page 437.
std::string report_line_for_screen(std::string_view mixed);

}  // namespace permforge
