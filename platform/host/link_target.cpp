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

}  // namespace

std::filesystem::path follow_links(std::filesystem::path path, const std::string& operation,
                                   const std::string& description) {
    for (int hops = 0; hops < k_most_links; ++hops) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::vector<char> buffer(PATH_MAX + 1);
        ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
        if (length < 0) {
            throw DosError(message_for_errno(errno), operation, description);
        }
        std::filesystem::path link(std::string(buffer.data(), static_cast<std::size_t>(length)));
        path = (link.is_absolute() ? link : path.parent_path() / link).lexically_normal();
    }
    throw DosError(messages::k_path_file_access_error, operation, description + ": too many symbolic links");
}

}  // namespace platform
