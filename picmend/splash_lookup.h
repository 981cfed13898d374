#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_file_system.h"

namespace picmend {

// The splash file name as it is opened: ".GIF" appended when the name holds
// no "." anywhere, a directory part included.
std::string splash_file_name(std::string_view name);

// Where the splash picture was looked for, and what was found.
struct SplashLookupResult {
    std::optional<platform::ResolvedPath> file;  // nothing: found nowhere
    std::vector<std::filesystem::path> places;   // the host paths looked at, in order
    // Whether the file was found in the current directory, where a stray
    // file of its name is taken before the program's own.
    bool in_current_directory = false;
};

// Finds the splash picture: the name (".GIF" appended when it holds no dot)
// in the current directory; if no file of that name is there, in
// `program_directory`, then in `program_directory`/../share/picmend/, in
// either case of letters. A name with a drive or a directory part is looked
// for only where it says. A directory of that name is no file. Never creates
// a file. A name that cannot be resolved (a directory on the way that does
// not exist) fails with DosError.
SplashLookupResult find_splash_picture(std::string_view name, platform::DosFileSystem& fs,
                                 const std::filesystem::path& program_directory);

}  // namespace picmend
