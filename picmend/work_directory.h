#pragma once

#include <filesystem>

#include "picmend/line_file_names.h"
#include "platform/dos/command_interpreter.h"
#include "platform/dos/dos_file_system.h"

namespace picmend {

// The work directory TMP beneath the start directory, once the commands have
// made and entered it. Guards the user's files: the run works in TMP only if
// the current directory is the directory named exactly TMP beneath the start
// directory (a directory of its own, not a link, not the user's "tmp"), it
// holds no .IMG file but the restorer's own line files (a line file's name
// and at most 320 bytes), and no other run holds it. Held, through the DOS
// file system, for the whole run.
class WorkDirectory {
public:
    // Checks and holds the current directory as the work directory TMP
    // beneath `start_directory`; `made` and `entered` are what "md tmp" and
    // "CD TMP" did, to say why TMP is not usable. "Path/File access error"
    // when TMP is not such a directory (saying what it is), or holds an .IMG
    // file that is not a line file (naming it, and its size when only that
    // tells it from one); "Permission denied" when another run holds it. Line files left by an interrupted run are
    // removed. From now on a fatal signal removes the line files, every
    // name of `line_file_names`, and TMP.
    WorkDirectory(platform::DosFileSystem& file_system, const std::filesystem::path& start_directory,
                  const platform::CommandOutcome& made, const platform::CommandOutcome& entered,
                  const LineFileNames& line_file_names);
    ~WorkDirectory();
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

private:
    platform::DosFileSystem& m_file_system;
};

// Whether `host_path` lies inside the work directory TMP beneath
// `start_directory` (whatever the case of TMP, and whether TMP exists yet).
bool lies_in_work_directory(const std::filesystem::path& host_path,
                            const std::filesystem::path& start_directory);

}  // namespace picmend
