#pragma once

#include <cstddef>
#include <string>

#include "platform/core/dos_path.h"
#include "platform/dos/dos_file_system.h"

namespace picmend {

// Where a path of the run configuration was written, for reports about it.
struct ConfigurationItem {
    int number = 0;          // 8, 11 or 14
    std::size_t line = 0;    // the line of the file on which the item begins
    // The first character of the path that code page 437 lacks (UTF-8), so
    // that no DOS name can hold it; empty when there is none.
    std::string outside_cp437;
};

// The three paths a run works on, as the run configuration gives them (parsed,
// not yet resolved or checked; a path the DOS rules refuse says so when it is
// resolved), and where they stand in it. Each path's note names its item and
// the line it begins on in a report of a failure to have the file.
struct RunConfiguration {
    platform::DosPath input_path;
    platform::DosPath output_path;
    platform::DosPath key_path;
    ConfigurationItem input_item;
    ConfigurationItem output_item;
    ConfigurationItem key_item;
    platform::ResolvedPath file;  // where the configuration itself was read
    bool lf_only_line_ends = false;  // some line of it ends with LF alone
};

// Reads "c:\mixolane.004" as 14 string items: item 8 is the input picture
// path, item 11 the output picture path, item 14 the key file path; items
// after the 14th are never read. A file that is valid UTF-8 is read as UTF-8
// (a Linux editor wrote it), any other as code page 437. Fails with "File not
// found", "Path not found" or "Device unavailable" when the file cannot be
// found and with "Input past end of file" when it holds fewer than 14 items,
// naming the file's DOS path and host path.
RunConfiguration read_run_configuration(platform::DosFileSystem& file_system);

// Words for the end of a report about one of the paths: which item of the
// configuration it is and on which line it begins, and, when that line is not
// the item's number or some line ends with LF alone, why the items moved.
std::string configuration_item_note(const RunConfiguration& configuration, const ConfigurationItem& item);

}  // namespace picmend
