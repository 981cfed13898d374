/*
 * Repeats the POSIX write call, dropping from the view what each call took, until nothing is left;
 * empty input succeeds without a call.
 */
#include "platform/write_all.h"

#include <cerrno>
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

}  // namespace platform
