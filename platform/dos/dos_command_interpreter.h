#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/command_interpreter.h"
#include "platform/dos/dos_file_system.h"

namespace platform {

// The in-process interpreter: MD/MKDIR, CD/CHDIR, REN/RENAME, DEL/ERASE and
// RD/RMDIR with the effects DOS gives them, case-insensitive, through the
// DOS file system, whose current directory is the process's (a real chdir).
// No shell is ever started, so nothing in a name can become a command. REN
// never overwrites an existing file and expands wildcards positionally; names
// it writes are upper case.
class DosCommandInterpreter final : public CommandInterpreter {
public:
    explicit DosCommandInterpreter(DosFileSystem& file_system);
    CommandOutcome run(std::string_view command_line) override;

private:
    DosFileSystem& m_file_system;
    // The arguments of the command being run, views of its line, kept for
    // every command: a run gives some eight hundred commands. With them, as
    // the splitting reads each argument once, the hash of its DOS upper case
    // when it is a plain name's characters (0 otherwise), and that upper case
    // where the argument stands in the line.
    std::vector<std::string_view> m_arguments;
    std::vector<std::uint64_t> m_plain_hashes;
    std::array<char, 128> m_folded_line{};
};

// Splits a command line into its command word and arguments, as COMMAND.COM
// does (blanks, tabs, commas, semicolons and '=' separate; a switch "/X"
// starts a new argument; the command word also ends before '.', '\' or '/',
// so "cd.." is CD with ".."). Total on any bytes. Exposed for tests and fuzzing.
struct ParsedCommand {
    std::string word;                 // upper case
    std::vector<std::string> arguments;
};
ParsedCommand parse_command_line(std::string_view command_line);

}  // namespace platform
