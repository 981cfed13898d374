#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/drive_map.h"

namespace platform {

class DirectoryCache;

// How a name that does not exist yet is spelt when it is created: as the user
// gave it (paths of the run configuration, the typed key name), or in upper
// case as DOS stores names (the names the programs make up themselves).
enum class NewNameCase { as_given, upper };

// A DOS path and the host path it stands for.
struct ResolvedPath {
    std::string dos;               // as given (code page 437 bytes)
    std::filesystem::path host;    // absolute host path
    bool exists = false;           // whether the last component exists on the host
    bool is_directory = false;     // whether it is a directory (not a link to one)
    // The listings of the file system that resolved it; files opened through
    // this path tell it of the names they create.
    std::shared_ptr<DirectoryCache> directory_cache{};
};

// Turns DOS paths into host paths. DOS paths have an optional drive letter
// and colon, `\` or `/` between names, and are relative to the process's
// current directory unless they begin with `\` or `/`. A rooted path without
// a drive is taken on the current drive (the mapped drive whose root holds the
// current directory), or as a host absolute path when no drive holds it.
// Bytes are code page 437 and become UTF-8 host names. Existing names are
// found whatever their case on the host.
class DosFileSystem {
public:
    explicit DosFileSystem(DriveMap drives);

    // Resolves `dos_path`. Every directory on the way must exist ("Path not
    // found"); the last component may be missing, and is then spelt as
    // `new_name_case` says. Fails with "Bad file name or number" for an empty
    // path, "Bad file name" for wildcards, control characters or `"<>|`,
    // "Device unavailable" for an unmapped drive or a mapping that names no
    // directory (naming its DOS_DRIVE_ variable), and with a message naming
    // both spellings when two host names differ only in case and neither is
    // the exact spelling.
    ResolvedPath resolve(std::string_view dos_path, NewNameCase new_name_case) const;

    // The host directory of the current directory (getcwd).
    std::filesystem::path current_directory() const;

    const DriveMap& drives() const { return m_drives; }

    // The folded directory listings behind case-insensitive lookups; whoever
    // changes a directory through this file system tells it.
    DirectoryCache& directory_cache() const { return *m_cache; }

private:
    std::filesystem::path drive_root(char letter, std::string_view dos_path) const;
    std::filesystem::path floor_of(const std::filesystem::path& directory, std::string_view dos_path) const;

    DriveMap m_drives;
    std::shared_ptr<DirectoryCache> m_cache;
};

}  // namespace platform
