#include "picmend/fatal_report.h"

#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/dos_messages.h"
#include "platform/dos_path.h"

namespace picmend {

namespace {

bool console_is_interactive() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

// Discards keys typed ahead, then waits for one key press on the terminal.
void flush_and_wait_terminal_key() {
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        return;
    }
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key = 0;
    [[maybe_unused]] ssize_t count = read(STDIN_FILENO, &key, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

int write_fatal_report(const platform::DosError& error, platform::Display* display, std::ostream& text_screen) {
    const std::string line = platform::fatal_report_line(error, "picmend");
    const bool graphics = display != nullptr && display->in_graphics_mode();
    const bool interactive = console_is_interactive();
    if (graphics) {
        display->write_text("\n");
        display->write_text(platform::utf8_to_cp437(line));
        display->write_text("\n");
        if (interactive) {
            display->write_text("\n");
            display->write_text(platform::messages::k_hit_any_key);
            display->flush_and_wait_key();
            display->write_text("\n");
        }
        display->return_to_start_mode();
        // The picture is gone from a terminal now: say it again where it stays.
        text_screen << "\n" << line << "\n" << std::flush;
    } else {
        text_screen << "\n" << line << "\n" << std::flush;
        if (interactive) {
            text_screen << "\n" << platform::messages::k_hit_any_key << std::flush;
            flush_and_wait_terminal_key();
            text_screen << "\n" << std::flush;
        }
        if (display != nullptr) {
            display->return_to_start_mode();
        }
    }
    return 255;
}

}  // namespace picmend
