#include "platform/host/terminal_type.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

// Last: the terminfo header defines macros of short common names.
#include <term.h>

namespace platform {

bool terminal_takes_escapes(std::string_view term) {
    if (term.empty() || term == "dumb") {
        return false;
    }
    const std::string name(term);
    int status = 0;
    // A lookup only: nothing is written, and the entry is given back.
    // setupterm gives 0 (curses' OK) when it found the entry.
    if (setupterm(name.c_str(), STDOUT_FILENO, &status) != 0) {
        return false;
    }
    // Its cursor placement ("cup"): absent, or cancelled (-1), for a
    // terminal that can only print.
    const char* placement = tigetstr("cup");
    const bool places_cursor = placement != nullptr && placement != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    return places_cursor;
}

bool standard_output_takes_escapes() {
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) == 1 && terminal_takes_escapes(term != nullptr ? term : "");
}

}  // namespace platform
