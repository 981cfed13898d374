#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

#include "platform/core/result.h"
#include "platform/host/file_descriptor.h"

namespace platform {

// A file being written beside the file it is to replace. Where the file
// system allows, it has no name while it is written (O_TMPFILE), so that a
// killed program leaves nothing; elsewhere it is named ".TARGET.XXXXXX"
// (six letters or digits). Either way its writer holds an exclusive flock on
// it for as long as it is open, which tells a live file from a stale one.
struct TemporaryFile {
    FileDescriptor fd;
    std::string name;  // its name in the directory; empty while it has none
};

// Opens a temporary file for `target_name` in the directory `directory_fd`,
// with mode `mode` exactly. Unnamed where the file system allows, else
// named. The file, or the error of the failure.
Result<TemporaryFile> open_temporary_file(int directory_fd, std::string_view target_name, mode_t mode);

// The same, always named, as on a file system without unnamed files.
Result<TemporaryFile> open_named_temporary_file(int directory_fd, std::string_view target_name, mode_t mode);

// Gives an unnamed temporary file a unique name of the pattern, so that it can
// be moved over its target (a name never replaces anything). Nothing to do
// for a named one. Returns the error of the failure, if any.
[[nodiscard]] std::error_code name_temporary_file(int directory_fd, std::string_view target_name,
                                                  TemporaryFile& file);

// Whether `name` is of the pattern of temporary files for `target_name`.
bool is_temporary_name_for(std::string_view name, std::string_view target_name);

// Removes the temporary files for `target_name` that killed writers left in
// the directory `directory_fd`: those of the exact pattern that no live
// writer holds locked, never `own_name` (the caller's own temporary file,
// locked or not where the file system has no locks). Other files are never
// touched. A directory is listed
// once in the life of the process, the first time it is asked for: later
// calls for it, for any target, remove what that listing found, so that a
// program replacing many files in a large directory lists it only once (a
// temporary file left after the listing waits for the next run).
void remove_stale_temporary_files(int directory_fd, std::string_view target_name, std::string_view own_name = {});

}  // namespace platform
