#pragma once

#include <string>

#include "platform/core/dos_path.h"

namespace platform {

// Reads a DOS text file for the text item rules: its bytes up to the physical
// end or the first 0x1A, whichever comes first. A missing file fails with
// "File not found", a directory in the way with "Path not found"; other
// failures with their DOS texts, naming the DOS path and the host path.
std::string read_text_file(const ResolvedPath& path, std::string operation);

}  // namespace platform
