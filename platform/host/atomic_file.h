#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>
#include <system_error>

#include "platform/core/dos_path.h"
#include "platform/host/file_descriptor.h"
#include "platform/host/signal_cleanup.h"
#include "platform/host/temporary_file.h"

namespace platform {

// What a replaced file's mode becomes.
enum class ReplacedMode {
    kept,      // the old file's mode stays (pictures)
    new_mode,  // the new file's mode, whatever the old one had (keys stay private)
};

// A file that replaces its target only when it is complete, and durably. The
// bytes go to a temporary file beside the target (in the same directory, so
// the move is atomic), unnamed while it is written where the file system
// allows (see TemporaryFile), so that even a killed program leaves nothing;
// where the file system has no unnamed files, the named temporaries that
// killed writers left beside the target are removed (the directory listed
// once a run: see remove_stale_temporary_files).
// commit() flushes the file to the disk, moves it into place and syncs the
// directory. A symlinked target is followed (the link's target is replaced);
// a new file gets `new_file_mode`, an existing one keeps its mode unless
// ReplacedMode::new_mode. Until commit() the target is untouched, and the
// temporary file is removed by the destructor and on a fatal signal. The host
// path is fixed at construction, so a later change of directory does not
// move it. A failure to set the file up adds what the target's note adds.
class AtomicFile {
public:
    AtomicFile(const ResolvedPath& target, mode_t new_file_mode, std::string operation,
               ReplacedMode replaced_mode = ReplacedMode::kept);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes ("Disk full" when the file system refuses them).
    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view bytes);
    // Writes at `offset` of the temporary file, extending it as needed.
    void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);

    // Flushes the file to the disk and moves it into place; a failed flush
    // leaves the old file as it was. A directory that cannot be synced after
    // the move is one line on standard error: the file is in place.
    void commit();

private:
    // Removes the temporary file and reports `error`, with `note`'s words.
    [[noreturn]] void fail(std::error_code error, const PathNote& note = {});
    // The target's DOS path and host path, for error details.
    std::string description() const;
    void remove_temporary();
    void watch_named_temporary();
    static void unlink_on_signal(void* context);

    std::filesystem::path m_target;
    std::string m_target_name;
    std::string m_dos;
    std::string m_host;
    std::string m_typed;  // a Linux path as the user typed it, named alone
    std::string m_operation;
    FileDescriptor m_directory;
    TemporaryFile m_temporary;
    std::string m_temporary_host_path;  // of the named temporary, for the signal handler
    std::uint64_t m_position = 0;
    bool m_committed = false;
    std::unique_ptr<ScopedSignalCleanup> m_signal_cleanup;
};

// Replaces `target` with `bytes` through an AtomicFile: the file is complete
// or untouched.
void replace_file(const ResolvedPath& target, std::span<const std::uint8_t> bytes, mode_t new_file_mode,
                  std::string operation, ReplacedMode replaced_mode = ReplacedMode::kept);

// The mode an ordinary new file of the user's gets: 0666 less the umask.
mode_t ordinary_new_file_mode();

}  // namespace platform
