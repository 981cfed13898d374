/*
 * Finds where a path leads by reading one symbolic link after another, until a name is no link or
 * cannot be looked up. Both public overloads run the same loop and differ only in how a failure
 * describes the file.
 */
#include "platform/host/link_target.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace platform {

namespace {

// As many as the kernel follows in one lookup.
constexpr int k_most_links = 40;

// `describe` puts the file into words when a failure is reported.
template <typename Describe>
std::filesystem::path follow(std::filesystem::path path, const std::string& operation, const Describe& describe,
                             const PathNote& note) {
    for (int hops = 0; hops < k_most_links; ++hops) {
        struct stat status {};
        // A failed lstat ends the walk as well, so a missing name is returned rather than
        // reported.
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::vector<char> buffer(PATH_MAX + 1);
        ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
        if (length < 0) {
            throw DosError(message_for_errno(errno), operation, describe(), note);
        }
        // readlink writes no terminating zero byte, so the length it returns bounds the text.
        std::filesystem::path link(std::string(buffer.data(), static_cast<std::size_t>(length)));
        // A link "c" found at /a/b gives /a/c; an absolute link replaces the whole path.
        path = (link.is_absolute() ? link : path.parent_path() / link).lexically_normal();
    }
    // A cycle such as a -> b -> a ends here instead of looping forever.
    throw DosError(messages::k_path_file_access_error, operation, describe() + ": too many symbolic links", note);
}

}  // namespace

std::filesystem::path follow_links(std::filesystem::path path, const std::string& operation,
                                   const std::string& description, const PathNote& note) {
    return follow(std::move(path), operation, [&] { return description; }, note);
}

std::filesystem::path follow_links(const ResolvedPath& path, const std::string& operation, const PathNote& note) {
    return follow(path.host, operation, [&] { return describe_path(path); }, note);
}

}  // namespace platform
