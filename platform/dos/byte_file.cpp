#include "platform/dos/byte_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/host_io.h"

namespace platform {

namespace {

bool is_refusal(int error_number) {
    return error_number == EACCES || error_number == EPERM || error_number == EROFS ||
           error_number == ETXTBSY;
}

}  // namespace

ByteFile::ByteFile(const ResolvedPath& path, ByteAccess access, std::string operation)
    : ByteFile(FileLocation{AT_FDCWD, path.host.string(), Links::followed}, path, access, std::move(operation)) {}

ByteFile::ByteFile(const FileLocation& location, const ResolvedPath& path, ByteAccess access, std::string operation)
    : m_dos(path.dos), m_host(path.host.native()), m_operation(std::move(operation)) {
    open(location.directory_fd, location.name.c_str(), location.links, path.exists, access, path.note);
}

ByteFile::ByteFile(const FileLocation& location, std::string dos, std::string host, bool exists, ByteAccess access,
                   std::string operation)
    : m_dos(std::move(dos)), m_host(std::move(host)), m_operation(std::move(operation)) {
    open(location.directory_fd, location.name.c_str(), location.links, exists, access, PathNote());
}

ByteFile::ByteFile(FileLocation&& location, std::string_view dos, std::shared_ptr<const std::string> directory,
                   bool exists, ByteAccess access, FixedText operation)
    : m_host_directory(std::move(directory)), m_name(std::move(location.name)),
      m_operation(std::in_place_type<std::string_view>, operation.text) {
    // A line file's DOS name is its host name, as a rule: one text serves both.
    m_dos_is_name = dos == m_name;
    if (!m_dos_is_name) {
        m_dos = dos;
    }
    open(location.directory_fd, m_name.c_str(), location.links, exists, access, PathNote());
}

std::string ByteFile::description() const {
    if (!m_host_directory) {
        return describe_path(m_dos, m_host);
    }
    std::string host = *m_host_directory;
    if (!host.ends_with('/')) {
        host += '/';
    }
    host += m_name;
    return describe_path(m_dos_is_name ? m_name : m_dos, host);
}

std::string ByteFile::operation() const {
    return std::visit([](const auto& text) { return std::string(text); }, m_operation);
}

void ByteFile::open(int directory_fd, const char* name, Links links, bool exists, ByteAccess access,
                    const PathNote& note) {
    // O_NONBLOCK keeps a FIFO in the way from stalling the open; reading or
    // writing it at an offset then fails.
    const int flags = O_CLOEXEC | O_NONBLOCK | (links == Links::followed ? 0 : O_NOFOLLOW);
    int first_error = 0;
    bool needs_look = access == ByteAccess::read_existing;
    if (access == ByteAccess::read_write_create) {
        // A name that was not there is created as a file of our own, which
        // needs no further look.
        if (!exists) {
            m_fd = FileDescriptor(openat(directory_fd, name, O_RDWR | O_CREAT | O_EXCL | flags, 0666));
            m_created = m_fd.is_open();
        }
        // DOS opens binary files for reading and writing; where that is
        // refused it settles for writing alone, then for reading alone.
        constexpr std::array k_modes{O_RDWR | O_CREAT, O_WRONLY | O_CREAT, O_RDONLY};
        for (int mode : k_modes) {
            if (m_fd.is_open()) {
                break;
            }
            m_fd = FileDescriptor(openat(directory_fd, name, mode | flags, 0666));
            if (m_fd.is_open()) {
                break;
            }
            needs_look = true;
            if (first_error == 0) {
                first_error = errno;
            }
            if (!is_refusal(errno)) {
                break;
            }
        }
    } else {
        m_fd = FileDescriptor(openat(directory_fd, name, O_RDONLY | flags));
        first_error = m_fd.is_open() ? 0 : errno;
    }
    if (!m_fd.is_open()) {
        throw DosError(first_error == EISDIR ? messages::k_path_file_access_error : message_for_errno(first_error),
                       operation(), detail_with_reason(description(), first_error), note);
    }
    // Opened for reading and writing, it is no directory; the fall-backs and
    // reading alone would open one, and nothing could be read from it.
    if (!needs_look) {
        return;
    }
    struct stat status {};
    if (fstat(m_fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        bool directory = S_ISDIR(status.st_mode);
        static_cast<void>(m_fd.close());
        throw DosError(messages::k_path_file_access_error, operation(),
                       description() + (directory ? " is a directory" : " is not a regular file"), note);
    }
}

void ByteFile::read(std::span<std::uint8_t> out) {
    if (!m_fd.is_open()) {
        throw DosError(messages::k_bad_file_name_or_number, operation(), description() + " is not open");
    }
    Result<std::size_t> count = read_fully_at(m_fd.get(), m_position, out);
    if (!count) {
        throw DosError(message_for_errno(count.error().value()), operation(),
                       detail_with_reason(description(), count.error().value()));
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(*count), out.end(), std::uint8_t{0});
    m_position += *count;
}

void ByteFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::uint64_t position = m_position;
    m_position = offset;
    try {
        read(out);
    } catch (...) {
        m_position = position;
        throw;
    }
    m_position = position;
}

void ByteFile::write(std::span<const std::uint8_t> bytes) {
    write_at(m_position, bytes);
    m_position += bytes.size();
}

void ByteFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (!m_fd.is_open()) {
        throw DosError(messages::k_bad_file_name_or_number, operation(), description() + " is not open");
    }
    if (std::error_code error = write_fully_at(m_fd.get(), offset, bytes)) {
        std::string_view message = message_for_errno(error.value());
        if (message == messages::k_disk_full) {
            static_cast<void>(m_fd.close());  // DOS closes a file that the disk could not take
        }
        throw DosError(message, operation(), detail_with_reason(description(), error.value()));
    }
}

std::uint64_t ByteFile::length() const {
    struct stat status {};
    if (!m_fd.is_open() || fstat(m_fd.get(), &status) != 0) {
        throw DosError(!m_fd.is_open() ? messages::k_bad_file_name_or_number : message_for_errno(errno), operation(),
                       description());
    }
    return static_cast<std::uint64_t>(status.st_size);
}

void ByteFile::close() {
    // EINTR from close leaves the data written: nothing was lost.
    if (std::error_code error = m_fd.close(); error && error.value() != EINTR) {
        throw DosError(message_for_errno(error.value()), operation(),
                       detail_with_reason(description(), error.value()));
    }
}

}  // namespace platform
