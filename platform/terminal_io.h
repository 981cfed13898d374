#pragma once

#include <string_view>

namespace platform {

// Writes all of `bytes` to `fd`, going on after interruptions. False when the
// descriptor refuses them (errno tells why).
bool write_all(int fd, std::string_view bytes);

// Discards the keys typed ahead on the terminal `fd`, waits for one key press
// with the terminal in raw mode (no line editing, no echo; signal keys still
// work) and discards it, with the rest of a key that sends several bytes.
// The terminal's settings are restored afterwards. Returns at once when `fd`
// is not a terminal.
void flush_and_wait_for_key(int fd);

}  // namespace platform
