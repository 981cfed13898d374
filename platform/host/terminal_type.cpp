#include "platform/host/terminal_type.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/shared_library.h"

// Last: the terminfo header defines macros of short common names.
#include <term.h>

namespace platform {

namespace {

constexpr const char* k_terminfo_soname = "libtinfo.so.6";

// The terminfo functions, found in the library when a terminal type is first
// looked up: a run whose output is no terminal never maps it.
struct TerminfoLibrary {
    decltype(&::setupterm) setupterm = nullptr;
    decltype(&::tigetstr) tigetstr = nullptr;
    decltype(&::set_curterm) set_curterm = nullptr;
    decltype(&::del_curterm) del_curterm = nullptr;
};

const TerminfoLibrary& terminfo_library() {
    static SharedLibrary library(k_terminfo_soname);
    static TerminfoLibrary functions;
    static const bool found = library.is_loaded() && library.find("setupterm", functions.setupterm) &&
                              library.find("tigetstr", functions.tigetstr) &&
                              library.find("set_curterm", functions.set_curterm) &&
                              library.find("del_curterm", functions.del_curterm);
    if (!found) {
        throw DosError(messages::k_device_unavailable, "looking up the terminal type",
                       std::string("it needs the terminfo library (") + k_terminfo_soname + "): " + library.error());
    }
    return functions;
}

}  // namespace

bool terminal_takes_escapes(std::string_view term) {
    if (term.empty() || term == "dumb") {
        return false;
    }
    const TerminfoLibrary& terminfo = terminfo_library();
    const std::string name(term);
    int status = 0;
    // A lookup only: nothing is written, and the entry is given back.
    // setupterm gives 0 (curses' OK) when it found the entry.
    if (terminfo.setupterm(name.c_str(), STDOUT_FILENO, &status) != 0) {
        return false;
    }
    // Its cursor placement ("cup"): absent, or cancelled (-1), for a
    // terminal that can only print.
    const char* placement = terminfo.tigetstr("cup");
    const bool places_cursor = placement != nullptr && placement != reinterpret_cast<char*>(-1);
    // The entry setupterm made current, given back.
    terminfo.del_curterm(terminfo.set_curterm(nullptr));
    return places_cursor;
}

bool standard_output_takes_escapes() {
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) == 1 && terminal_takes_escapes(term != nullptr ? term : "");
}

}  // namespace platform
