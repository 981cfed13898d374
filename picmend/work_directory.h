#pragma once

#include <filesystem>
#include <memory>

#include "platform/dos_path.h"

namespace picmend {

// The work directory TMP beneath the start directory, once the commands have
// made and entered it. Guards the user's files: the run works in TMP only if
// TMP really is a directory beneath the start directory and the current
// directory, holds no .IMG file but the restorer's own line files, and is not
// in use by another run. Held for the whole run.
class WorkDirectory {
public:
    // Checks and claims the current directory as the work directory TMP
    // beneath `start_directory`: "Path/File access error" when TMP is not a
    // directory there, is not the current directory, or holds an .IMG file
    // that is not a line file (naming it); "Permission denied" when another
    // run holds it. Line files left by an interrupted run are removed. From
    // now on a fatal signal removes the line files and TMP.
    WorkDirectory(const platform::DosFileSystem& file_system,
                  const std::filesystem::path& start_directory);
    ~WorkDirectory();
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Whether `host_path` lies inside the work directory TMP beneath
// `start_directory` (whatever the case of TMP, and whether TMP exists yet).
bool lies_in_work_directory(const std::filesystem::path& host_path,
                            const std::filesystem::path& start_directory);

}  // namespace picmend
