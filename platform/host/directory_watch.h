#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/file_descriptor.h"

namespace platform {

// What a directory watch saw.
struct DirectoryEvent {
    enum class Kind {
        file_complete,  // a file was closed after writing, or moved in
        file_removed,   // a file was deleted or moved away (watched with Changes::completed_and_removed)
        overflow,       // the kernel dropped events: look at the whole directory again
        directory_gone  // the directory was removed or moved away; no more events come
    };
    Kind kind = Kind::file_complete;
    std::string name;  // for file_complete and file_removed: the file's name in the directory
};

// Watches one host directory (not its subdirectories) for files that are
// complete: closed after writing (IN_CLOSE_WRITE) or moved in (IN_MOVED_TO).
// Owns its inotify descriptor; events that come before construction are
// not seen.
class DirectoryWatch {
public:
    // What the watch reports: files complete, or those and files removed.
    enum class Changes { completed, completed_and_removed };

    // Starts watching. Fails with "Path not found" when `directory` is no
    // directory, naming it; `operation` says what the watch is for.
    DirectoryWatch(const std::filesystem::path& directory, const std::string& operation,
                   Changes changes = Changes::completed);

    // Waits until events come or `wake_descriptor` becomes readable (-1:
    // events only), or `timeout` passes (forever when nothing), then returns
    // the events waiting, in order: possibly none when woken or timed out.
    // Directories moved in are left out.
    std::vector<DirectoryEvent> wait_for_events(int wake_descriptor,
                                                std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // The events waiting now, in order, without waiting: none when nothing
    // happened since the last look (one system call).
    std::vector<DirectoryEvent> events_waiting();

private:
    FileDescriptor m_inotify;
    std::string m_operation;
    std::string m_description;
};

}  // namespace platform
