/*
 * Builds a file's new contents under a temporary name and puts them in place with a single rename.
 * The constructor settles what depends on the target: the path behind links, the mode, the
 * temporary file and its removal on a signal. Writes then go through the open descriptor, and
 * commit() closes it before the rename, so a write after a commit throws. Until m_committed is
 * set, a failed step or the destructor ends in remove_temporary().
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_error.h"
#include "platform/dos_messages.h"
#include "platform/host_io.h"
#include "platform/link_target.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Room left for the temporary name's dot and suffix within a host name.
constexpr std::size_t k_longest_stem = 200;

void unlink_on_signal(void* context) {
    unlink(static_cast<const char*>(context));
}

}  // namespace

AtomicFile::AtomicFile(const ResolvedPath& target, mode_t new_file_mode, std::string operation)
    : m_description(describe_path(target.dos, target.host.string())),
      m_operation(std::move(operation)) {
    // rename() would replace a symlink itself, so the path behind it is settled first.
    m_target = follow_links(target.host, m_operation, m_description);
    mode_t mode = new_file_mode;
    struct stat status {};
    if (stat(m_target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            throw DosError(messages::k_path_file_access_error, m_operation, m_description + " is a directory");
        }
        // Keeps the permission, set-ID and sticky bits and drops the file type: 0100644 becomes
        // 0644.
        mode = status.st_mode & 07777;
    }
    // A cut stem of 200 bytes, two dots and six random characters make 208, within the usual limit
    // of 255.
    std::string stem = m_target.filename().string().substr(0, k_longest_stem);
    std::string pattern = (m_target.parent_path() / ("." + stem + ".XXXXXX")).string();
    // mkostemp() writes the chosen name into pattern, so m_temporary can be taken from it only
    // afterwards.
    m_fd = FileDescriptor(mkostemp(pattern.data(), O_CLOEXEC));
    if (!m_fd.is_open()) {
        int error_number = errno;
        throw DosError(error_number == ENOENT ? messages::k_path_not_found : message_for_errno(error_number),
                       m_operation, m_description);
    }
    m_temporary = pattern;
    // The context is the path's own buffer, which stays put while this
    // object lives: the handler needs nothing but unlink.
    m_signal_cleanup = std::make_unique<ScopedSignalCleanup>(
        &unlink_on_signal, const_cast<char*>(m_temporary.c_str()));
    // mkostemp() creates the file with mode 0600; fchmod() is not reduced by the umask. A throwing
    // constructor runs no destructor, hence the explicit removal below.
    if (fchmod(m_fd.get(), mode) != 0) {
        int error_number = errno;
        remove_temporary();
        throw DosError(message_for_errno(error_number), m_operation, m_description);
    }
}

AtomicFile::~AtomicFile() {
    if (!m_committed) {
        remove_temporary();
    }
}

void AtomicFile::remove_temporary() {
    m_fd.close();
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
    }
    // Dropped only after the unlink, so that a signal in between still finds the cleanup in place.
    m_signal_cleanup.reset();
}

void AtomicFile::write(std::span<const std::uint8_t> bytes) {
    // Only appending moves m_position: after 100 appended bytes, a write_at() to offset 0 leaves
    // the next append at 100.
    write_at(m_position, bytes);
    m_position += bytes.size();
}

void AtomicFile::write(std::string_view bytes) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void AtomicFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (!m_fd.is_open()) {
        throw DosError(messages::k_bad_file_name_or_number, m_operation, m_description + " is no longer open");
    }
    if (int error_number = write_fully_at(m_fd.get(), offset, bytes); error_number != 0) {
        throw DosError(message_for_errno(error_number), m_operation, m_description);
    }
}

void AtomicFile::commit() {
    if (!m_fd.is_open()) {
        throw DosError(messages::k_bad_file_name_or_number, m_operation, m_description + " is no longer open");
    }
    // Closing can report a write error that came late, so it is checked while the target is still
    // the old file.
    if (int error_number = m_fd.close(); error_number != 0) {
        remove_temporary();
        throw DosError(message_for_errno(error_number), m_operation, m_description);
    }
    if (rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        int error_number = errno;
        remove_temporary();
        throw DosError(message_for_errno(error_number), m_operation, m_description);
    }
    m_committed = true;
    m_signal_cleanup.reset();
}

void replace_file(const ResolvedPath& target, std::span<const std::uint8_t> bytes, mode_t new_file_mode,
                  std::string operation) {
    AtomicFile file(target, new_file_mode, std::move(operation));
    file.write(bytes);
    file.commit();
}

mode_t ordinary_new_file_mode() {
    // The umask can only be read by setting it: put it straight back.
    mode_t mask = umask(0);
    umask(mask);
    // A umask of 022 gives 0644.
    return 0666 & ~mask;
}

}  // namespace platform
