#pragma once

#include <filesystem>
#include <string>

#include "platform/core/dos_path.h"

namespace platform {

// What a chain of symbolic links at `path` finally names: the path itself
// when it is no link, else the end of the chain, which may not exist yet (a
// dangling link's target is what a write creates). Relative links are taken
// from the directory of the link. Only the last component's links are
// followed; directories on the way stay as written. Fails with
// "Path/File access error" naming `description` for a chain of more than 40
// links, and with the message of the host error when a link cannot be read;
// `note`, when set, adds its words.
std::filesystem::path follow_links(std::filesystem::path path, const std::string& operation,
                                   const std::string& description, const PathNote& note = {});

// The same for the host path of `path`, which a failure names by its DOS
// path and host path.
std::filesystem::path follow_links(const ResolvedPath& path, const std::string& operation, const PathNote& note);

}  // namespace platform
