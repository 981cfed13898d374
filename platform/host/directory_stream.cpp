/*
 * Wraps a DIR stream that is opened from a path or from an existing descriptor and read one entry
 * at a time. Failures are kept in m_error instead of thrown, so a caller that gets nothing from
 * next() must look at error() to tell the end from a failure.
 */
#include "platform/host/directory_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/core/result.h"

namespace platform {

DirectoryStream::DirectoryStream(const std::filesystem::path& path) : m_stream(opendir(path.c_str())) {
    if (m_stream == nullptr) {
        m_error = errno_code(errno);
    }
}

DirectoryStream DirectoryStream::of_descriptor(int directory_fd) {
    DirectoryStream stream;
    // The stream takes a descriptor of its own, with its own position, so
    // that reading starts at the beginning and closing leaves ours open.
    int own = openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) {
        stream.m_error = errno_code(errno);
        return stream;
    }
    // On success the stream owns `own` and closedir() closes it; on failure it is still ours to
    // close, after errno has been saved.
    stream.m_stream = fdopendir(own);
    if (stream.m_stream == nullptr) {
        stream.m_error = errno_code(errno);
        ::close(own);
    }
    return stream;
}

DirectoryStream::~DirectoryStream() {
    if (m_stream != nullptr) {
        closedir(m_stream);
    }
}

// The source is left with a null stream, so its destructor doesn't close the same DIR again.
DirectoryStream::DirectoryStream(DirectoryStream&& other) noexcept
    : m_stream(std::exchange(other.m_stream, nullptr)), m_error(other.m_error) {}

std::optional<DirectoryEntry> DirectoryStream::next() {
    if (m_stream == nullptr) {
        return std::nullopt;
    }
    for (;;) {
        // readdir() returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = readdir(m_stream);
        if (entry == nullptr) {
            m_error = errno == 0 ? std::error_code() : errno_code(errno);
            return std::nullopt;
        }
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        bool is_directory = entry->d_type == DT_DIR;
        // Some file systems don't report the type, so it is asked for; a link isn't followed, and
        // an entry that can't be examined counts as no directory.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            is_directory = fstatat(dirfd(m_stream), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(status.st_mode);
        }
        return DirectoryEntry{std::string(name), is_directory};
    }
}

}  // namespace platform
