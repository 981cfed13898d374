#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/core/dos_path.h"

namespace platform {

// A file's identity on the host: the same through every path and link to it.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The files a run reads and must keep (its inputs, the keys in use, its run
// configuration): no output of the run may replace one. A file is held by
// its identity once its symbolic links are followed, so a hard link, a
// symbolic link or another spelling of its path is the same file; a file
// that did not exist when it was added (an output the run is still to write)
// is held by the path its links lead to.
class ProtectedFiles {
public:
    struct File {
        std::string role;            // what it is to the run, such as "the key file"
        std::filesystem::path host;  // its host path as given
    };

    ProtectedFiles() = default;

    // A set that holds the files of `base` and those added to it, without a
    // copy of `base` (which must outlive it): one picture's input on top of
    // the keys of a whole run.
    static ProtectedFiles on_top_of(const ProtectedFiles& base);

    // Holds the file at `host` as `role`, looking at it now. An empty path
    // holds nothing (no such file in this run). Fails as follow_links does.
    void add(std::string_view role, const std::filesystem::path& host);
    // Holds the file at `host` as `role` by the identity it was found to have
    // when it was read, looking at nothing again.
    void add(std::string_view role, const std::filesystem::path& host, FileIdentity identity);

    // The held file that an output at `final_target` (its links followed)
    // would replace: the same file by `identity` (nothing: the target does
    // not exist), or for a file held by its path, the same path; nothing
    // when it is none of them.
    const File* replaced_by(const std::filesystem::path& final_target,
                            const std::optional<FileIdentity>& identity) const;

private:
    struct Held {
        File file;
        std::optional<FileIdentity> identity;  // nothing: no such file when it was added
        std::filesystem::path final_path;      // where its links lead, for a file not there
    };
    std::vector<Held> m_held;
    const ProtectedFiles* m_base = nullptr;
};

// Checks, before any work, that `target` may be replaced by a program's
// output, judging by the file system's status alone (the target is never
// opened: opening a FIFO would block). Refused with "Path/File access error"
// naming `description` and what the target is: an existing target that,
// after its symbolic links are followed, is no regular file (a directory, a
// device, a FIFO, a socket); a target this user may not replace; a target
// that is one of `protected_files`. A directory that does not exist is "Path
// not found"; one where this user may not create files is "Path/File access
// error". `note`, when set, adds its words to a refusal.
void check_output_target(const std::filesystem::path& target, std::string_view description,
                         const ProtectedFiles& protected_files, std::string_view operation,
                         const PathNote& note = {});

// The same for a resolved DOS path, described by its DOS and host path; its
// note adds its words to a refusal.
void check_output_target(const ResolvedPath& target, const ProtectedFiles& protected_files,
                         std::string_view operation);

}  // namespace platform
