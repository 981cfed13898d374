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
    open(location.directory_fd, location.name.c_str(), location.links, path.exists, access, &path.note);
}

ByteFile::ByteFile(const FileLocation& location, std::string dos, std::string host, bool exists, ByteAccess access,
                   std::string operation)
    : m_dos(std::move(dos)), m_host(std::move(host)), m_operation(std::move(operation)) {
    open(location.directory_fd, location.name.c_str(), location.links, exists, access, nullptr);
}

ByteFile::ByteFile(int directory_fd, FixedText directory, const std::string& name, std::string_view dos, NameLife life,
                   bool exists, ByteAccess access, FixedText operation)
    : m_directory(directory.text), m_operation(std::in_place_type<std::string_view>, operation.text) {
    // The name is opened as a C string: a kept one is the file system's or
    // the caller's string, a copied one this file's.
    const char* host_name = nullptr;
    if (life == NameLife::outlives_file) {
        m_name_kept = name;
        m_dos_kept = dos;
        host_name = name.c_str();
    } else {
        m_host = name;
        m_dos = dos;
        host_name = m_host.c_str();
    }
    open(directory_fd, host_name, Links::never_followed, exists, access, nullptr);
}

std::string ByteFile::description() const {
    if (m_directory.empty()) {
        return describe_path(m_dos, m_host);
    }
    std::string host(m_directory);
    if (!host.ends_with('/')) {
        host += '/';
    }
    host += m_name_kept.empty() ? std::string_view(m_host) : m_name_kept;
    return describe_path(m_dos_kept.empty() ? std::string_view(m_dos) : m_dos_kept, host);
}

std::string ByteFile::operation() const {
    return std::visit([](const auto& text) { return std::string(text); }, m_operation);
}

void ByteFile::open(int directory_fd, const char* name, Links links, bool exists, ByteAccess access,
                    const PathNote* note) {
    // O_NONBLOCK keeps a FIFO in the way from stalling the open; reading or
    // writing it at an offset then fails.
    const int flags = O_CLOEXEC | O_NONBLOCK | (links == Links::followed ? 0 : O_NOFOLLOW);
    int fd = -1;
    int first_error = 0;
    bool needs_look = access == ByteAccess::read_existing;
    if (access == ByteAccess::read_write_create) {
        // A name that was not there is created as a file of our own, which
        // needs no further look.
        if (!exists) {
            fd = openat(directory_fd, name, O_RDWR | O_CREAT | O_EXCL | flags, 0666);
            m_created = fd >= 0;
        }
        // DOS opens binary files for reading and writing; where that is
        // refused it settles for writing alone, then for reading alone.
        constexpr std::array k_modes{O_RDWR | O_CREAT, O_WRONLY | O_CREAT, O_RDONLY};
        for (int mode : k_modes) {
            if (fd >= 0) {
                break;
            }
            fd = openat(directory_fd, name, mode | flags, 0666);
            if (fd >= 0) {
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
        fd = openat(directory_fd, name, O_RDONLY | flags);
        first_error = fd >= 0 ? 0 : errno;
    }
    if (fd < 0) {
        throw DosError(first_error == EISDIR ? messages::k_path_file_access_error : message_for_errno(first_error),
                       operation(), detail_with_reason(description(), first_error),
                       note != nullptr ? *note : PathNote());
    }
    m_fd = FileDescriptor(fd);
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
                       description() + (directory ? " is a directory" : " is not a regular file"),
                       note != nullptr ? *note : PathNote());
    }
}

void ByteFile::fail_not_open() const {
    throw DosError(messages::k_bad_file_name_or_number, operation(), description() + " is not open");
}

void ByteFile::fail_with(std::string_view message_text, int error_number) const {
    throw DosError(message_text, operation(), detail_with_reason(description(), error_number));
}

std::size_t ByteFile::read_from(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!m_fd.is_open()) {
        fail_not_open();
    }
    Result<std::size_t> count = read_fully_at(m_fd.get(), offset, out);
    if (!count) {
        fail_with(message_for_errno(count.error().value()), count.error().value());
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(*count), out.end(), std::uint8_t{0});
    return *count;
}

void ByteFile::read(std::span<std::uint8_t> out) {
    m_position += read_from(m_position, out);
}

void ByteFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    static_cast<void>(read_from(offset, out));
}

void ByteFile::write(std::span<const std::uint8_t> bytes) {
    write_at(m_position, bytes);
    m_position += bytes.size();
}

void ByteFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (!m_fd.is_open()) {
        fail_not_open();
    }
    if (std::error_code error = write_fully_at(m_fd.get(), offset, bytes)) {
        std::string_view message = message_for_errno(error.value());
        if (message == messages::k_disk_full) {
            static_cast<void>(m_fd.close());  // DOS closes a file that the disk could not take
        }
        fail_with(message, error.value());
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
        fail_with(message_for_errno(error.value()), error.value());
    }
}

}  // namespace platform
