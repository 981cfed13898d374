#include "platform/host/temporary_file.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/directory_stream.h"

namespace platform {

namespace {

// Room left for the dot and the suffix within a host name of 255 bytes.
constexpr std::size_t k_longest_stem = 200;
constexpr std::size_t k_suffix_length = 6;
constexpr std::string_view k_suffix_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int k_most_tries = 100;

std::string prefix_for(std::string_view target_name) {
    return "." + std::string(target_name.substr(0, k_longest_stem)) + ".";
}

std::string unique_name_for(std::string_view target_name) {
    std::array<unsigned char, k_suffix_length> bytes{};
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        // Without the kernel's random bytes, the clock and the process still vary.
        auto seed = static_cast<unsigned long>(getpid()) ^ static_cast<unsigned long>(clock());
        for (unsigned char& byte : bytes) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            byte = static_cast<unsigned char>(seed >> 33);
        }
    }
    std::string name = prefix_for(target_name);
    for (unsigned char byte : bytes) {
        name += k_suffix_characters[byte % k_suffix_characters.size()];
    }
    return name;
}

// The writer's lock; a file system without flock is no reason to fail.
void lock_for_writer(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EINTR) {
    }
}

}  // namespace

Result<TemporaryFile> open_named_temporary_file(int directory_fd, std::string_view target_name, mode_t mode) {
    for (int tries = 0; tries < k_most_tries; ++tries) {
        std::string name = unique_name_for(target_name);
        FileDescriptor fd(openat(directory_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.is_open()) {
            if (errno == EEXIST) {
                continue;
            }
            return errno_code(errno);
        }
        lock_for_writer(fd.get());
        if (fchmod(fd.get(), mode) != 0) {
            int error_number = errno;
            unlinkat(directory_fd, name.c_str(), 0);
            return errno_code(error_number);
        }
        return TemporaryFile{std::move(fd), std::move(name)};
    }
    return errno_code(EEXIST);
}

Result<TemporaryFile> open_temporary_file(int directory_fd, std::string_view target_name, mode_t mode) {
    FileDescriptor fd(openat(directory_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!fd.is_open()) {
        // Refused by a file system that has no unnamed files (or a kernel
        // that does not know them): a named one, then.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return open_named_temporary_file(directory_fd, target_name, mode);
        }
        return errno_code(errno);
    }
    lock_for_writer(fd.get());
    if (fchmod(fd.get(), mode) != 0) {
        return errno_code(errno);
    }
    return TemporaryFile{std::move(fd), {}};
}

std::error_code name_temporary_file(int directory_fd, std::string_view target_name, TemporaryFile& file) {
    if (!file.name.empty()) {
        return {};
    }
    std::string self = "/proc/self/fd/" + std::to_string(file.fd.get());
    for (int tries = 0; tries < k_most_tries; ++tries) {
        std::string name = unique_name_for(target_name);
        if (linkat(AT_FDCWD, self.c_str(), directory_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.name = std::move(name);
            return {};
        }
        if (errno != EEXIST) {
            return errno_code(errno);
        }
    }
    return errno_code(EEXIST);
}

bool is_temporary_name_for(std::string_view name, std::string_view target_name) {
    std::string prefix = prefix_for(target_name);
    if (name.size() != prefix.size() + k_suffix_length || !name.starts_with(prefix)) {
        return false;
    }
    return name.substr(prefix.size()).find_first_not_of(k_suffix_characters) == std::string_view::npos;
}

void remove_stale_temporary_files(int directory_fd, std::string_view target_name) {
    DirectoryStream stream = DirectoryStream::of_descriptor(directory_fd);
    while (std::optional<DirectoryEntry> entry = stream.next()) {
        if (entry->is_directory || !is_temporary_name_for(entry->name, target_name)) {
            continue;
        }
        const char* name = entry->name.c_str();
        FileDescriptor fd(openat(directory_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (!fd.is_open() || fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
            continue;
        }
        // A live writer holds its file locked: only a file nobody holds is stale.
        if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        struct stat named {};
        if (fstatat(directory_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            unlinkat(directory_fd, name, 0);
        }
    }
}

}  // namespace platform
