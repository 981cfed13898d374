#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>

#include "platform/dos_path.h"
#include "platform/file_descriptor.h"
#include "platform/signal_cleanup.h"

namespace platform {

// A file that replaces its target only when it is complete. The bytes go to a
// temporary file beside the target (in the same directory, so the move is
// atomic); commit() moves it into place. A symlinked target is followed (the
// link's target is replaced); an existing file's mode is kept, a new file gets
// `new_file_mode`. Until commit() the target is untouched, and the temporary
// file is removed by the destructor and on a fatal signal. The host path is
// fixed at construction, so a later change of directory does not move it.
class AtomicFile {
public:
    AtomicFile(const ResolvedPath& target, mode_t new_file_mode, std::string operation);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes ("Disk full" when the file system refuses them).
    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view bytes);
    // Writes at `offset` of the temporary file, extending it as needed.
    void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);

    // Flushes, closes and moves the file into place.
    void commit();

private:
    void remove_temporary();

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::string m_description;
    std::string m_operation;
    FileDescriptor m_fd;
    std::uint64_t m_position = 0;
    bool m_committed = false;
    std::unique_ptr<ScopedSignalCleanup> m_signal_cleanup;
};

// Replaces `target` with `bytes` through an AtomicFile: the file is complete
// or untouched.
void replace_file(const ResolvedPath& target, std::span<const std::uint8_t> bytes, mode_t new_file_mode,
                  std::string operation);

// The mode an ordinary new file of the user's gets: 0666 less the umask.
mode_t ordinary_new_file_mode();

}  // namespace platform
