#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/dos_path.h"

namespace platform {

// Reads the whole of an existing regular file. Fails with the DOS text of the
// host error ("File not found", ...) naming the DOS and host path, and with
// "Path/File access error" for a directory or anything else that is not a
// regular file (never waiting on a FIFO); the path's note adds its words.
std::string read_whole_file(const ResolvedPath& path, const std::string& operation);

// The same as bytes, read straight into the buffer a decoder then reads.
std::vector<std::uint8_t> read_whole_file_bytes(const ResolvedPath& path, const std::string& operation);

}  // namespace platform
