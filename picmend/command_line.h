#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "platform/dos/drive_map.h"

namespace picmend {

// picmend takes no arguments: its run is configured by "c:\mixolane.004".
// `--help` and `--version` only print and end the program (status 0); any
// other argument is ignored with a one-line note on `errors`. Returns the
// exit status when the program is to end here, nothing when the run goes on.
std::optional<int> handle_command_line(std::span<const std::string_view> arguments, const platform::DriveMap& drives,
                                       std::ostream& out, std::ostream& errors);

}  // namespace picmend
