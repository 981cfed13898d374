/*
 * Writes a whole run of bytes to a descriptor, and waits for one keypress on a terminal.
 */
#include "platform/terminal_io.h"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace platform {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

void flush_and_wait_for_key(int fd) {
    termios saved{};
    // Fails for anything but a terminal, so the call then returns without waiting.
    if (tcgetattr(fd, &saved) != 0) {
        return;
    }
    tcflush(fd, TCIFLUSH);
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
    char key = 0;
    while (::read(fd, &key, 1) < 0 && errno == EINTR) {
    }
    // Drops the rest of a key that sends several bytes, such as the last two of an arrow key's
    // three.
    tcflush(fd, TCIFLUSH);
    tcsetattr(fd, TCSANOW, &saved);
}

}  // namespace platform
