#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

// The control bytes (below 0x20, and 0x7F) a program wrote other than its
// line ends (LF, or CR LF as a terminal's line discipline turns it), each
// with its offset, "" when there is none.
inline std::string stray_control_bytes(std::string_view output) {
    std::string found;
    for (std::size_t at = 0; at < output.size(); ++at) {
        const auto byte = static_cast<unsigned char>(output[at]);
        const bool line_end = byte == '\n' || (byte == '\r' && at + 1 < output.size() && output[at + 1] == '\n');
        if ((byte < 0x20 || byte == 0x7F) && !line_end) {
            found += "byte " + std::to_string(byte) + " at " + std::to_string(at) + "; ";
        }
    }
    return found;
}

}  // namespace test_support
