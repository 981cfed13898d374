#pragma once

#include "platform/console/console.h"
#include "platform/core/dos_error.h"

namespace permforge {

// Writes the fatal error report through the console like any other text: a
// line break, the report line naming permforge (in code page 437, a character
// it lacks shown as '?'), a line break; then, when the console is
// interactive, a line break, "Hit any key to return to system", the wait for
// one key, and a line break.
void write_fatal_report(platform::Console& console, const platform::DosError& error);

}  // namespace permforge
