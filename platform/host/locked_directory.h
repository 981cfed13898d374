#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/file_descriptor.h"
#include "platform/host/signal_cleanup.h"

namespace platform {

// A directory held by one run: its open descriptor, and an exclusive lock
// that no other run can hold at the same time. The lock goes with the object.
class LockedDirectory {
public:
    // Opens the directory `path`, never through a symbolic link in its last
    // component, and its parent. Fails with "Path/File access error" naming
    // the reason: a symbolic link, not a directory, permission denied, ...
    LockedDirectory(const std::filesystem::path& path, const std::string& operation);
    ~LockedDirectory();
    LockedDirectory(const LockedDirectory&) = delete;
    LockedDirectory& operator=(const LockedDirectory&) = delete;

    // Takes the lock without waiting: false when another holder has it. Any
    // other failure of the lock fails with its reason.
    bool try_lock(const std::string& operation);

    int fd() const { return m_directory.get(); }
    const std::filesystem::path& path() const { return m_path; }

    // From now on a fatal signal removes the files `names` from the directory,
    // then the directory itself if that leaves it empty. `names` holds each
    // name followed by a zero byte, as the handler reads them: only
    // async-signal-safe calls run there.
    void remove_on_signal(std::string names);

private:
    static void remove_now(void* context);

    std::filesystem::path m_path;
    FileDescriptor m_directory;
    FileDescriptor m_parent;
    std::string m_name;
    std::string m_names_to_remove;  // each name ends with a NUL byte
    std::unique_ptr<ScopedSignalCleanup> m_signal_cleanup;
};

}  // namespace platform
