/*
 * Prints a DosError as one report line, converted from UTF-8 to the console's code page 437, then
 * pauses for a key if the console is interactive.
 */
#include "permforge/fatal_report.h"

#include "platform/core/cp437.h"
#include "platform/core/dos_messages.h"

namespace permforge {

void write_fatal_report(platform::Console& console, const platform::DosError& error) {
    using platform::LineEnd;
    console.write_text("", LineEnd::line_end);
    console.write_text(platform::utf8_to_cp437(platform::fatal_report_line(error, "permforge")), LineEnd::line_end);
    // A console that is not interactive skips the prompt and the wait, so an unattended run does
    // not block here.
    if (console.is_interactive()) {
        console.write_text("", LineEnd::line_end);
        console.write_text(platform::messages::k_hit_any_key, LineEnd::none);
        console.flush_and_wait_key();
        console.write_text("", LineEnd::line_end);
    }
}

}  // namespace permforge
