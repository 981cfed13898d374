#pragma once

#include <system_error>

namespace platform {

// An open host file descriptor, closed when the object goes. Move-only: one
// owner for every descriptor the programs open.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    // Nobody is left to be told of a failure to close. The moves and the
    // end of a descriptor closed already do nothing more than a test.
    ~FileDescriptor() {
        if (m_fd >= 0) {
            static_cast<void>(close());
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            if (m_fd >= 0) {
                static_cast<void>(close());
            }
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool is_open() const { return m_fd >= 0; }

    // Closes the descriptor now. Returns the error of a failed close, if
    // any; the descriptor is gone either way (a close is never retried:
    // after EINTR the number may already belong to another file).
    [[nodiscard]] std::error_code close();

private:
    int m_fd = -1;
};

}  // namespace platform
