#include "tools/libraries/tool_support/output_line.h"

#include <ostream>

#include "platform/core/cp437.h"

namespace tools {

void write_line(std::ostream& out, std::string_view line) {
    out << platform::with_control_glyphs(line) << std::endl;
}

}  // namespace tools
