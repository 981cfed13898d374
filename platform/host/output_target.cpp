#include "platform/host/output_target.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/link_target.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// What a file of this mode is, in words; nothing for a regular file.
std::optional<std::string_view> kind_of_non_regular(mode_t mode) {
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "no regular file";
}

// The file a path finally names, for comparing two paths that do not exist.
fs::path comparable_path(const fs::path& path, const std::string& operation, const std::string& description,
                         const PathNote& note = {}) {
    std::error_code error;
    fs::path followed = follow_links(path, operation, description, note);
    fs::path canonical = fs::weakly_canonical(followed, error);
    return error ? followed.lexically_normal() : canonical;
}

FileIdentity identity_of(const struct stat& status) {
    return FileIdentity{status.st_dev, status.st_ino};
}

}  // namespace

void ProtectedFiles::add(std::string_view role, const fs::path& host) {
    if (host.empty()) {
        return;
    }
    Held held{{std::string(role), host}, std::nullopt, {}};
    if (struct stat status {}; stat(host.c_str(), &status) == 0) {
        held.identity = identity_of(status);
    } else {
        const std::string description = std::string(role) + " " + host.string();
        held.final_path = comparable_path(host, "checking " + std::string(role), description);
    }
    m_held.push_back(std::move(held));
}

void ProtectedFiles::add(std::string_view role, const fs::path& host, FileIdentity identity) {
    m_held.push_back(Held{{std::string(role), host}, identity, {}});
}

ProtectedFiles ProtectedFiles::on_top_of(const ProtectedFiles& base) {
    ProtectedFiles files;
    files.m_base = &base;
    return files;
}

const ProtectedFiles::File* ProtectedFiles::replaced_by(const fs::path& final_target,
                                                        const std::optional<FileIdentity>& identity) const {
    // The files of the base were held first, and are named first.
    if (m_base != nullptr) {
        if (const File* file = m_base->replaced_by(final_target, identity)) {
            return file;
        }
    }
    std::optional<fs::path> comparable_target;
    for (const Held& held : m_held) {
        if (held.identity) {
            if (identity == held.identity) {
                return &held.file;
            }
            continue;
        }
        // A file that was not there yet, such as an output still to be
        // written, is the same file as what lies at its path.
        if (!comparable_target) {
            std::error_code error;
            const fs::path canonical = fs::weakly_canonical(final_target, error);
            comparable_target = error ? final_target.lexically_normal() : canonical;
        }
        if (*comparable_target == held.final_path) {
            return &held.file;
        }
    }
    return nullptr;
}

namespace {

// The checks of an output at `given` whose links `path` has followed,
// described by `describe` only when it is refused; its directory is named as
// `shown_directory` says, when it says (the directory of a path as typed).
void check_followed_target(const fs::path& given, const fs::path& path, const std::function<std::string()>& describe,
                           const ProtectedFiles& protected_files, const std::string& operation,
                           const PathNote& note, const std::optional<std::string>& shown_directory = {}) {
    std::optional<struct stat> status;
    if (struct stat found {}; stat(path.c_str(), &found) == 0) {
        status = found;
    }
    // A link of the kernel's own, such as /dev/stdout on a pipe, names no
    // path to follow ("pipe:[1234]"): the kernel still tells what it leads to.
    std::optional<struct stat> given_status;
    if (struct stat found {}; !status && stat(given.c_str(), &found) == 0) {
        given_status = found;
    }
    if (status || given_status) {
        if (auto kind = kind_of_non_regular(status ? status->st_mode : given_status->st_mode)) {
            throw DosError(messages::k_path_file_access_error, operation,
                           describe() + " is " + std::string(*kind) + ", not a regular file; an output "
                                                                     "picture, key or image replaces a file",
                           note);
        }
    }
    if (const ProtectedFiles::File* file =
            protected_files.replaced_by(path, status ? std::optional(identity_of(*status)) : std::nullopt)) {
        throw DosError(messages::k_path_file_access_error, operation,
                       describe() + " is " + file->role + " (" + file->host.string() +
                           "), which this run needs and must keep; choose another path",
                       note);
    }
    if (status && access(path.c_str(), W_OK) != 0) {
        throw DosError(messages::k_path_file_access_error, operation, describe() + " is read-only for this user",
                       note);
    }
    const fs::path directory = path.parent_path();
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
        int error_number = errno;
        const std::string directory_name = shown_directory.value_or(directory.string());
        if (error_number == ENOENT || error_number == ENOTDIR) {
            throw DosError(messages::k_path_not_found, operation,
                           describe() + ": the directory " + directory_name + " does not exist", note);
        }
        throw DosError(messages::k_path_file_access_error, operation,
                       describe() + ": this user may not create files in " + directory_name + " (" +
                           reason_for_errno(error_number) + ")",
                       note);
    }
}

}  // namespace

void check_output_target(const fs::path& target, std::string_view description_text,
                         const ProtectedFiles& protected_files, std::string_view operation_text,
                         const PathNote& note) {
    const std::string operation(operation_text);
    const std::string description(description_text);
    // A dangling link is replaced by what it names: judge the end of the chain.
    std::error_code error;
    const fs::path absolute = fs::absolute(target, error);
    const fs::path given = error ? target : absolute;
    const fs::path path = follow_links(given, operation, description, note);
    check_followed_target(given, path, [&] { return description; }, protected_files, operation, note);
}

void check_output_target(const ResolvedPath& target, const ProtectedFiles& protected_files,
                         std::string_view operation_text) {
    const std::string operation(operation_text);
    // A resolved path's host path is absolute already.
    const fs::path path = follow_links(target, operation, target.note);
    // A path typed by the user with a directory part, and no link followed,
    // has its directory named as typed too.
    std::optional<std::string> shown_directory;
    if (const fs::path typed_directory = fs::path(target.typed).parent_path();
        !typed_directory.empty() && path == target.host) {
        shown_directory = typed_directory.string();
    }
    check_followed_target(target.host, path, [&] { return describe_path(target); }, protected_files, operation,
                          target.note, shown_directory);
}

}  // namespace platform
