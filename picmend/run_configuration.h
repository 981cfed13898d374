#pragma once

#include <string>

#include "platform/dos_path.h"

namespace picmend {

// The three paths a run works on, as the run configuration gives them (code
// page 437 DOS paths, not yet resolved or checked).
struct RunConfiguration {
    std::string input_path;
    std::string output_path;
    std::string key_path;
    platform::ResolvedPath file;  // where the configuration itself was read
};

// Reads "c:\mixolane.004" as 14 string items: item 8 is the input picture
// path, item 11 the output picture path, item 14 the key file path; items
// after the 14th are never read. Fails with "File not found", "Path not
// found" or "Device unavailable" when the file cannot be found and with
// "Input past end of file" when it holds fewer than 14 items, naming the
// file's DOS path and host path.
RunConfiguration read_run_configuration(const platform::DosFileSystem& file_system);

}  // namespace picmend
