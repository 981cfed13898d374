#pragma once

#include <filesystem>
#include <string>

namespace platform {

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
};

}  // namespace platform
