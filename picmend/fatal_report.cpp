#include "picmend/fatal_report.h"

#include <string>
#include <unistd.h>

#include "platform/core/cp437.h"
#include "platform/core/dos_messages.h"
#include "platform/host/host_io.h"
#include "platform/host/raw_terminal.h"

namespace picmend {

int write_fatal_report(const platform::DosError& error, platform::Display* display, std::ostream& text_screen) {
    const std::string line = platform::fatal_report_line(error, "picmend");
    // A path from the run configuration may hold any byte: on the terminal
    // its control bytes show as their glyphs, never act as escapes (the
    // graphics screen draws them as glyphs itself).
    const std::string text_line = platform::with_control_glyphs(line);
    const bool graphics = display != nullptr && display->in_graphics_mode();
    // A picture on the terminal itself would be torn by text: there the
    // report waits until the terminal is given back.
    const bool text_after_picture = display != nullptr && display->graphics_on_standard_output();
    // No key can come from a display that went away, and the user would
    // wait for nothing: the report ends at once.
    const bool interactive =
        platform::standard_streams_are_terminals() && !(display != nullptr && display->lost());
    if (graphics) {
        display->write_text("\n");
        display->write_text(platform::utf8_to_cp437(line));
        display->write_text("\n");
    }
    if (!text_after_picture) {
        text_screen << "\n" << text_line << "\n" << std::flush;
    }
    if (interactive) {
        if (graphics) {
            display->write_text("\n");
            display->write_text(platform::messages::k_hit_any_key);
        }
        if (!text_after_picture) {
            text_screen << "\n" << platform::messages::k_hit_any_key << std::flush;
        }
        if (graphics) {
            display->flush_and_wait_key();
            display->write_text("\n");
        } else {
            platform::RawTerminalInput keys(STDIN_FILENO);
            keys.discard_typed_ahead();
            keys.read_key(std::nullopt);
        }
        if (!text_after_picture) {
            text_screen << "\n" << std::flush;
        }
    }
    if (display != nullptr) {
        display->return_to_start_mode();
    }
    if (text_after_picture) {
        text_screen << "\n" << text_line << "\n" << std::flush;
    }
    // A screen that could not take the report (a closed or full output, a
    // write interrupted) must not swallow it: standard error gets the line.
    if (!text_screen) {
        static_cast<void>(platform::write_all(STDERR_FILENO, "\n" + text_line + "\n"));
    }
    return 255;
}

}  // namespace picmend
