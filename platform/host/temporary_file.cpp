#include "platform/host/temporary_file.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

namespace {

// Whether `name` is of the pattern of temporary files for some target:
// ".TARGET.XXXXXX".
bool is_temporary_name(std::string_view name) {
    if (name.size() < 2 + 1 + 1 + k_suffix_length || name.front() != '.' ||
        name[name.size() - k_suffix_length - 1] != '.') {
        return false;
    }
    return name.substr(name.size() - k_suffix_length).find_first_not_of(k_suffix_characters) ==
           std::string_view::npos;
}

// A directory listed for stale temporary files, and what the listing found
// that no replacement has removed yet.
struct ListedDirectory {
    FileDescriptor held;  // keeps the directory, and so its identity, from being reused
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::string> temporary_names;
};

// The directories listed in the life of this process: a run of a program is
// one process, and every file it replaces goes through here.
std::vector<ListedDirectory>& listed_directories() {
    static std::vector<ListedDirectory> listed;
    return listed;
}

// The names of temporary files in `directory_fd`, listed the first time the
// directory is asked for; nothing when it cannot be identified.
std::vector<std::string>* temporary_names_in(int directory_fd) {
    struct stat status {};
    if (fstat(directory_fd, &status) != 0) {
        return nullptr;
    }
    std::vector<ListedDirectory>& listed = listed_directories();
    for (ListedDirectory& directory : listed) {
        if (directory.device == status.st_dev && directory.inode == status.st_ino) {
            return &directory.temporary_names;
        }
    }
    ListedDirectory directory{FileDescriptor(fcntl(directory_fd, F_DUPFD_CLOEXEC, 0)), status.st_dev,
                              status.st_ino, {}};
    if (!directory.held.is_open()) {
        return nullptr;
    }
    DirectoryStream stream = DirectoryStream::of_descriptor(directory_fd);
    while (std::optional<DirectoryEntry> entry = stream.next()) {
        if (!entry->is_directory && is_temporary_name(entry->name)) {
            directory.temporary_names.push_back(std::move(entry->name));
        }
    }
    listed.push_back(std::move(directory));
    return &listed.back().temporary_names;
}

// Removes the file `name` when it is stale: a regular file that no live
// writer holds locked. True when it is gone (removed, or no longer there).
bool remove_if_stale(int directory_fd, const std::string& name) {
    FileDescriptor fd(openat(directory_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.is_open()) {
        return errno == ENOENT;
    }
    struct stat opened {};
    if (fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        return false;
    }
    // A live writer holds its file locked: only a file nobody holds is stale.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    struct stat named {};
    if (fstatat(directory_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
        return unlinkat(directory_fd, name.c_str(), 0) == 0;
    }
    return false;
}

}  // namespace

void remove_stale_temporary_files(int directory_fd, std::string_view target_name, std::string_view own_name) {
    std::vector<std::string>* names = temporary_names_in(directory_fd);
    if (names == nullptr) {
        return;
    }
    std::erase_if(*names, [&](const std::string& name) {
        return name != own_name && is_temporary_name_for(name, target_name) && remove_if_stale(directory_fd, name);
    });
}

}  // namespace platform
