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
    // A picture on the terminal itself would be torn by text written into
    // it: there the report goes below the picture, or after it.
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
    bool reported_on_text_screen = !text_after_picture;
    if (interactive) {
        if (graphics) {
            display->write_text("\n");
            display->write_text(platform::messages::k_hit_any_key);
        }
        // A picture on the terminal shows the drawn report as blocks: the
        // report and the prompt go below it as text, or, when they do not
        // fit there, the terminal is given back and they go on its screen.
        const std::string prompt(platform::messages::k_hit_any_key);
        const std::string text_below = text_line + "\n\n" + prompt;
        if (text_after_picture && !display->text_fits_below_picture(text_below)) {
            display->return_to_start_mode();
            text_screen << "\n" << text_line << "\n" << std::flush;
            reported_on_text_screen = true;
        }
        if (reported_on_text_screen) {
            text_screen << "\n" << prompt << std::flush;
        }
        if (display != nullptr && display->in_graphics_mode()) {
            display->flush_and_wait_key(text_after_picture ? std::string_view(text_below) : std::string_view());
            display->write_text("\n");
        } else {
            platform::RawTerminalInput keys(STDIN_FILENO);
            keys.discard_typed_ahead();
            keys.read_key(std::nullopt);
        }
        if (reported_on_text_screen) {
            text_screen << "\n" << std::flush;
        }
    }
    if (display != nullptr) {
        display->return_to_start_mode();
    }
    // After the terminal is given back the report is written on its screen,
    // so that it stays.
    if (!reported_on_text_screen) {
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
