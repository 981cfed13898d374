#include "picmend/work_directory.h"

#include <array>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "common/picture_layout.h"
#include "picmend/line_file_names.h"
#include "picmend/picmend_messages.h"
#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace picmend {

namespace fs = std::filesystem;
namespace dos_messages = platform::messages;

namespace {

constexpr std::string_view k_work_directory_name = "TMP";
constexpr std::uintmax_t k_line_bytes = common::picture::k_line_bytes;

bool is_work_directory_name(const fs::path& name) {
    return platform::dos_upper(name.string()) == k_work_directory_name;
}

[[noreturn]] void refuse(std::string_view message, std::string detail) {
    throw platform::DosError(message, std::string(messages::k_preparing_work_directory), std::move(detail));
}

// Why the commands did not leave the run in TMP beneath the start directory,
// judged by what is there now.
[[noreturn]] void refuse_unusable(const fs::path& start, const fs::path& current,
                                  const platform::CommandOutcome& made, const platform::CommandOutcome& entered) {
    const fs::path tmp = start / k_work_directory_name;
    if (current.parent_path() == start && is_work_directory_name(current.filename())) {
        refuse(dos_messages::k_path_file_access_error,
               current.string() + " is a directory of the user's, not the work directory " + tmp.string() +
                   " (only a directory named TMP in upper case is taken, never one of another case); "
                   "rename it or start picmend in another directory");
    }
    std::error_code error;
    fs::file_status status = fs::symlink_status(tmp, error);
    if (error || status.type() == fs::file_type::not_found) {
        if (status.type() == fs::file_type::not_found && made.succeeded) {
            // Made by this run and gone at once: another run ended and removed it.
            refuse(dos_messages::k_permission_denied,
                   tmp.string() + " is in use by another run of picmend, which removed it as this one began");
        }
        std::string reason = !made.reason.empty() ? made.reason : platform::reason_for_errno(error ? error.value() : ENOENT);
        refuse(dos_messages::k_path_file_access_error,
               "the work directory " + tmp.string() + " could not be made: " + reason + "; nothing was written");
    }
    if (status.type() == fs::file_type::symlink) {
        refuse(dos_messages::k_path_file_access_error,
               tmp.string() + " is a symbolic link; the work directory must be a directory of its own");
    }
    if (status.type() != fs::file_type::directory) {
        refuse(dos_messages::k_path_file_access_error,
               tmp.string() + " is a file, not a directory, in the way of the work directory; move it away");
    }
    refuse(dos_messages::k_path_file_access_error,
           "the work directory " + tmp.string() + " could not be entered" +
               (entered.reason.empty() ? std::string() : ": " + entered.reason) + "; nothing was written");
}

// The size of the regular file at `path` (not followed if a link); nothing
// for anything else, or for a file gone already.
std::optional<std::uintmax_t> size_of_regular_file(const fs::path& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        int error = errno;
        refuse(platform::message_for_errno(error), path.string() + ": " + platform::reason_for_errno(error));
    }
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uintmax_t>(status.st_size);
}

}  // namespace

WorkDirectory::WorkDirectory(platform::DosFileSystem& file_system, const fs::path& start_directory,
                             const platform::CommandOutcome& made, const platform::CommandOutcome& entered,
                             const LineFileNames& line_file_names)
    : m_file_system(file_system) {
    const fs::path& current = file_system.current_directory();
    if (current != start_directory / k_work_directory_name) {
        refuse_unusable(start_directory, current, made, entered);
    }
    // Two runs in one directory would share TMP and mix their line files.
    platform::LockedDirectory* held =
        file_system.hold_current_directory(std::string(messages::k_preparing_work_directory));
    if (held == nullptr) {
        refuse(dos_messages::k_permission_denied, current.string() + " is in use by another run of picmend");
    }

    // "del *.img" will take every .IMG file here: only the line files may be.
    platform::Result<std::vector<platform::DirectoryEntry>> entries = file_system.entries_of(current);
    if (!entries) {
        const int error = entries.error().value();
        refuse(platform::message_for_errno(error), current.string() + ": " + platform::reason_for_errno(error));
    }
    std::vector<std::string> stale;
    for (const platform::DirectoryEntry& entry : *entries) {
        if (is_line_file_name(entry.name)) {
            // A line file holds 320 bytes, one a killed run was writing
            // fewer: a longer file of such a name is the user's.
            const fs::path path = current / entry.name;
            if (std::optional<std::uintmax_t> size = size_of_regular_file(path); size && *size > k_line_bytes) {
                refuse(dos_messages::k_path_file_access_error,
                       path.string() + " holds " + std::to_string(*size) + " bytes, more than a line file of picmend (" +
                           std::to_string(k_line_bytes) + "); the clean-up would delete it, so the run stops. "
                           "Move it out of TMP and run again");
            }
            stale.push_back(entry.name);
        } else if (has_img_extension(entry.name)) {
            refuse(dos_messages::k_path_file_access_error,
                   (current / entry.name).string() + " is not a line file of picmend; the clean-up would delete it, "
                                                     "so the run stops. Move it out of TMP and run again");
        }
    }
    for (const std::string& name : stale) {
        if (std::error_code failure = file_system.remove_file(current, name);
            failure && failure != std::errc::no_such_file_or_directory) {
            refuse(platform::message_for_errno(failure.value()), "removing the stale line file " +
                                                                     (current / name).string() + ": " +
                                                                     platform::reason_for_errno(failure.value()));
        }
    }
    held->remove_on_signal(line_file_names.text());
}

WorkDirectory::~WorkDirectory() {
    m_file_system.release_held_directory();
}

bool lies_in_work_directory(const fs::path& host_path, const fs::path& start_directory) {
    // A path that cannot be made canonical (a link that cannot be read) is
    // judged as written, never waved through.
    std::error_code error;
    fs::path start = fs::weakly_canonical(start_directory, error);
    if (error) {
        start = start_directory.lexically_normal();
    }
    fs::path path = fs::weakly_canonical(host_path, error);
    if (error) {
        path = host_path.lexically_normal();
    }
    auto start_end = std::mismatch(start.begin(), start.end(), path.begin(), path.end());
    if (start_end.first != start.end() || start_end.second == path.end()) {
        return false;
    }
    // The first component below the start directory decides; the path itself
    // being TMP is the directory, not a file in it.
    auto component = start_end.second;
    return is_work_directory_name(*component) && std::next(component) != path.end();
}

}  // namespace picmend
