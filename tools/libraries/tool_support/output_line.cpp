/*
 * Prints single lines with their control bytes made visible; the checked variant builds on the
 * plain one and turns a stream left in a failed state into a DosError.
 */
#include "tools/libraries/tool_support/output_line.h"

#include <cerrno>
#include <ostream>
#include <string>

#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"

namespace tools {

void write_line(std::ostream& out, std::string_view line) {
    out << platform::with_control_glyphs(line) << std::endl;
}

void write_result_line(std::ostream& out, std::string_view line, std::string_view out_name) {
    // The flush that fails leaves the host's reason in errno.
    errno = 0;
    write_line(out, line);
    if (!out) {
        // A stream can fail without touching errno, for instance when it had already failed before
        // this call; EIO then stands in.
        const int error_number = errno != 0 ? errno : EIO;
        throw platform::DosError(platform::message_for_errno(error_number),
                                 "writing to " + std::string(out_name),
                                 "the line \"" + std::string(line) + "\" was not written: " +
                                     platform::reason_for_errno(error_number));
    }
}

}  // namespace tools
