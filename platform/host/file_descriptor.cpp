/*
 * Closes a descriptor at most once: m_fd becomes -1 before the system call, so repeated calls
 * return success.
 */
#include "platform/host/file_descriptor.h"

#include <cerrno>

#include "platform/core/result.h"
#include <unistd.h>
#include <utility>

namespace platform {

std::error_code FileDescriptor::close() {
    if (m_fd < 0) {
        return {};
    }
    int fd = std::exchange(m_fd, -1);
    return ::close(fd) == 0 ? std::error_code() : errno_code(errno);
}

}  // namespace platform
