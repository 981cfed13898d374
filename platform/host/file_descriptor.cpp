#include "platform/host/file_descriptor.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace platform {

FileDescriptor::~FileDescriptor() {
    close();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

int FileDescriptor::close() {
    if (m_fd < 0) {
        return 0;
    }
    int fd = std::exchange(m_fd, -1);
    return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace platform
