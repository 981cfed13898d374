#pragma once

#include <string_view>

namespace platform {

// Writes all of `bytes` to `fd`, going on after interruptions and partial
// writes. False when the descriptor refuses them (errno tells why).
bool write_all(int fd, std::string_view bytes);

}  // namespace platform
