#include "platform/host/warning.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "platform/core/cp437.h"
#include "platform/host/host_io.h"

namespace platform {

void write_warning(std::string_view text) {
    std::string line = program_invocation_short_name;
    line += ": ";
    line += text;
    // Paths from the user's files may hold any byte: none may act on the
    // terminal.
    line = with_control_glyphs(line);
    line += '\n';
    // Standard error is the last place to tell anything: a failure there
    // goes untold.
    static_cast<void>(write_all(STDERR_FILENO, line));
}

}  // namespace platform
