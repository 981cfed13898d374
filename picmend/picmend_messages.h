#pragma once

#include <string_view>

// The restorer's own fixed texts: the file it always reads and the
// operations its fatal error reports name.
namespace picmend::messages {

// The run configuration lies at a fixed place: the root of drive C.
inline constexpr std::string_view k_run_configuration_path = "c:\\mixolane.004";
inline constexpr std::string_view k_reading_run_configuration = "reading the run configuration";
// Said after a missing run configuration, so the user knows what to write.
inline constexpr std::string_view k_run_configuration_hint =
    "; write it there: 14 lines with CR LF line ends, line 8 the shuffled picture, line 11 the "
    "output picture, line 14 the key file (see picmend --help)";

}  // namespace picmend::messages
