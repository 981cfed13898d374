#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/dos_path.h"

namespace tools {

// A command-line argument as the platform pieces take a path: the argument
// as typed (which messages name alone), in code page 437, its absolute host
// path, and whether it exists.
platform::ResolvedPath host_path(std::string_view argument);

// Why the folder `directory` cannot be used, in words that follow its name:
// "does not exist", "is no directory", or "cannot be reached (permission
// denied)"; nothing when it is a directory (or a link to one).
std::optional<std::string> folder_problem(const std::filesystem::path& directory);

// Reads a whole input file of at most `limit` bytes: a longer one fails with
// "File too large", saying that `what_fits` is far smaller. Fails with the
// DOS message text that fits the host error ("File not found", ...), naming
// the path.
std::vector<std::uint8_t> read_input_file(const platform::ResolvedPath& path, std::uint64_t limit,
                                          std::string_view what_fits, const std::string& operation);

// Replaces `path` with `bytes` atomically: the file is complete or untouched.
// A new file gets mode 0666 less the umask; an existing one keeps its mode.
void write_file_atomically(const platform::ResolvedPath& path, std::span<const std::uint8_t> bytes,
                           const std::string& operation);

}  // namespace tools
