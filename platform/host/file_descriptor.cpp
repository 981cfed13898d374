#include "platform/host/file_descriptor.h"

#include <cerrno>

#include "platform/core/result.h"
#include <unistd.h>
#include <utility>

namespace platform {

FileDescriptor::~FileDescriptor() {
    // Nobody is left to be told of a failure.
    static_cast<void>(close());
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        static_cast<void>(close());
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

std::error_code FileDescriptor::close() {
    if (m_fd < 0) {
        return {};
    }
    int fd = std::exchange(m_fd, -1);
    return ::close(fd) == 0 ? std::error_code() : errno_code(errno);
}

}  // namespace platform
