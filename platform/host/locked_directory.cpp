/*
 * Holds a directory through two descriptors, its own and its parent's, so that locking and removal
 * on a signal start from what was opened rather than from the path. The constructor opens both but
 * takes no lock; that is left to try_lock. remove_on_signal arms remove_now, which reads the
 * object's names and descriptors from inside the signal handler.
 */
#include "platform/host/locked_directory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace platform {

LockedDirectory::LockedDirectory(const std::filesystem::path& path, const std::string& operation)
    : m_path(path), m_name(path.filename().string()) {
    m_parent = FileDescriptor(open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_parent.is_open()) {
        throw DosError(message_for_errno(errno), operation, path.parent_path().string() + ": " + reason_for_errno(errno));
    }
    // Opened from the parent, not following a link: the directory is the one
    // named there, not wherever a link would lead.
    m_directory = FileDescriptor(openat(m_parent.get(), m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!m_directory.is_open()) {
        // A link there fails as "not a directory": say what it is.
        int error_number = errno;
        // fstatat can overwrite errno, hence the copy of the reason openat failed.
        struct stat status {};
        if (fstatat(m_parent.get(), m_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
            throw DosError(messages::k_path_file_access_error, operation,
                           path.string() + " is a symbolic link, not a directory of its own");
        }
        throw DosError(messages::k_path_file_access_error, operation, path.string() + ": " + reason_for_errno(error_number));
    }
}

LockedDirectory::~LockedDirectory() {
    // Unregistered before the members that remove_now reads are destroyed.
    m_signal_cleanup.reset();
}

bool LockedDirectory::try_lock(const std::string& operation) {
    for (;;) {
        // The lock belongs to this opening of the directory, so a second LockedDirectory on the
        // same path gets false even within one process.
        if (flock(m_directory.get(), LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            return false;
        }
        int error_number = errno;
        throw DosError(message_for_errno(error_number), operation,
                       m_path.string() + " could not be locked: " + reason_for_errno(error_number));
    }
}

void LockedDirectory::remove_on_signal(std::string names) {
    // The old action is disarmed first, or a signal could read the names while they are being
    // replaced.
    m_signal_cleanup.reset();
    m_names_to_remove = std::move(names);
    m_signal_cleanup = std::make_unique<ScopedSignalCleanup>(&LockedDirectory::remove_now, this);
}

void LockedDirectory::remove_now(void* context) {
    const auto* directory = static_cast<const LockedDirectory*>(context);
    const char* name = directory->m_names_to_remove.data();
    const char* end = name + directory->m_names_to_remove.size();
    // With "a\0bc\0", 5 bytes, name starts at 0, then at 2, and stops at 5. A failed unlinkat is
    // ignored, so a file that is not there does not stop the rest.
    while (name < end) {
        unlinkat(directory->m_directory.get(), name, 0);
        while (*name != '\0') {
            ++name;
        }
        ++name;
    }
    unlinkat(directory->m_parent.get(), directory->m_name.c_str(), AT_REMOVEDIR);
}

}  // namespace platform
