#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/dos_path.h"

namespace platform {

// A file that a run reads and must keep: no output of the run may replace it.
struct KeptFile {
    std::string_view role;        // what it is to the run, such as "the key file"
    std::filesystem::path host;   // its host path as resolved; links are followed;
                                  // empty: no such file in this run
};

// Checks, before any work, that `target` may be replaced by a program's
// output, judging by the file system's status alone (the target is never
// opened: opening a FIFO would block). Refused with "Path/File access error"
// naming `description` and what the target is: an existing target that,
// after its symbolic links are followed, is no regular file (a directory, a
// device, a FIFO, a socket); a target this user may not replace; a target
// that is one of `kept` (the same file after links, or, for a target that
// does not exist yet, the same host path). A directory that does not exist
// is "Path not found"; one where this user may not create files is
// "Path/File access error". `note`, when set, adds its words to a refusal.
void check_output_target(const std::filesystem::path& target, std::string_view description,
                         std::initializer_list<KeptFile> kept, std::string_view operation,
                         const PathNote& note = {});

// The same for a resolved DOS path, described by its DOS and host path; its
// note adds its words to a refusal.
void check_output_target(const ResolvedPath& target, std::initializer_list<KeptFile> kept,
                         std::string_view operation);

}  // namespace platform
