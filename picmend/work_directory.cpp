#include "picmend/work_directory.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "picmend/line_file_names.h"
#include "platform/cp437.h"
#include "platform/directory_stream.h"
#include "platform/dos_error.h"
#include "platform/dos_messages.h"
#include "platform/file_descriptor.h"
#include "platform/signal_cleanup.h"

namespace picmend {

namespace fs = std::filesystem;
namespace messages = platform::messages;

namespace {

constexpr std::string_view k_operation = "preparing the work directory TMP";

bool is_work_directory_name(const fs::path& name) {
    return platform::same_dos_name(name.string(), "TMP");
}

// Writes the decimal digits of `value` at `out`; returns the end. For the
// signal handler, where no library formatting is safe.
char* append_decimal(char* out, int value) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

}  // namespace

struct WorkDirectory::State {
    platform::FileDescriptor directory_fd;
    platform::FileDescriptor start_fd;
    std::array<char, 256> directory_name{};
    std::unique_ptr<platform::ScopedSignalCleanup> signal_cleanup;

    ~State() { signal_cleanup.reset(); }

    // Runs in a signal handler: only async-signal-safe calls.
    static void remove_on_signal(void* context) {
        auto* state = static_cast<State*>(context);
        char name[32];
        for (const char* stem : {"LIGNE", "KIGNE"}) {
            for (int line = 0; line < 768; ++line) {
                char* end = name;
                for (const char* c = stem; *c != '\0'; ++c) {
                    *end++ = *c;
                }
                end = append_decimal(end, line);
                for (const char* c = ".IMG"; *c != '\0'; ++c) {
                    *end++ = *c;
                }
                *end = '\0';
                unlinkat(state->directory_fd.get(), name, 0);
            }
        }
        unlinkat(state->start_fd.get(), state->directory_name.data(), AT_REMOVEDIR);
    }
};

WorkDirectory::WorkDirectory(const platform::DosFileSystem& file_system, const fs::path& start_directory)
    : m_state(std::make_unique<State>()) {
    std::error_code error;
    fs::path start = fs::canonical(start_directory, error);
    fs::path current = fs::canonical(file_system.current_directory(), error);
    std::string where = "TMP beneath " + start.string();
    if (error || current.parent_path() != start || !is_work_directory_name(current.filename())) {
        throw platform::DosError(messages::k_path_file_access_error, std::string(k_operation),
                                 "the work directory " + where +
                                     " could not be made or entered (is a file named TMP in the way, or is "
                                     "the directory read-only?); nothing was written");
    }
    // "md tmp" and "CD TMP" may have followed a symbolic link named TMP out of
    // the start directory: the work directory must be a real directory there.
    struct stat link_status {};
    if (lstat((start / current.filename()).c_str(), &link_status) != 0 || !S_ISDIR(link_status.st_mode)) {
        throw platform::DosError(messages::k_path_file_access_error, std::string(k_operation),
                                 where + " is not a directory of its own");
    }
    std::string name = current.filename().string();
    if (name.size() >= m_state->directory_name.size()) {
        throw platform::DosError(messages::k_bad_file_name, std::string(k_operation), where);
    }
    std::memcpy(m_state->directory_name.data(), name.c_str(), name.size() + 1);

    m_state->directory_fd = platform::FileDescriptor(open(current.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    m_state->start_fd = platform::FileDescriptor(open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_state->directory_fd.is_open() || !m_state->start_fd.is_open()) {
        throw platform::DosError(platform::message_for_errno(errno), std::string(k_operation), where);
    }
    // Two runs in one directory would share TMP and mix their line files.
    if (flock(m_state->directory_fd.get(), LOCK_EX | LOCK_NB) != 0) {
        throw platform::DosError(messages::k_permission_denied, std::string(k_operation),
                                 current.string() + " is in use by another run of picmend");
    }

    // "del *.img" will take every .IMG file here: only the line files may be.
    std::vector<std::string> stale;
    platform::DirectoryStream directory = platform::DirectoryStream::of_descriptor(m_state->directory_fd.get());
    if (!directory.is_open()) {
        throw platform::DosError(platform::message_for_errno(directory.error()), std::string(k_operation), where);
    }
    while (std::optional<platform::DirectoryEntry> entry = directory.next()) {
        const std::string& entry_name = entry->name;
        if (is_line_file_name(entry_name)) {
            stale.push_back(entry_name);
        } else if (has_img_extension(entry_name)) {
            std::string foreign = (current / entry_name).string();
            throw platform::DosError(messages::k_path_file_access_error, std::string(k_operation),
                                     foreign + " is not a line file of picmend; the clean-up would delete it, "
                                               "so the run stops. Move it out of TMP and run again");
        }
    }
    for (const auto& stale_name : stale) {
        if (unlinkat(m_state->directory_fd.get(), stale_name.c_str(), 0) != 0 && errno != ENOENT) {
            throw platform::DosError(platform::message_for_errno(errno), std::string(k_operation),
                                     "removing the stale line file " + (current / stale_name).string());
        }
    }
    m_state->signal_cleanup =
        std::make_unique<platform::ScopedSignalCleanup>(&State::remove_on_signal, m_state.get());
}

WorkDirectory::~WorkDirectory() = default;

bool lies_in_work_directory(const fs::path& host_path, const fs::path& start_directory) {
    std::error_code error;
    fs::path start = fs::weakly_canonical(start_directory, error);
    fs::path path = fs::weakly_canonical(host_path, error);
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
