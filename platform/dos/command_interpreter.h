#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// What a command did, as the interpreter would have said it on screen. The
// DOS programs never look at it; a caller that must be sure of an effect may.
struct CommandOutcome {
    bool succeeded = true;
    std::string message;  // empty on success, else e.g. "Duplicate file name or file not found"
    // Why the host refused, when it did: its error, and in plain words
    // ("permission denied").
    std::error_code host_error;
    std::string reason;

    // Why the command failed, in the plainest words at hand: the host's
    // reason, else the interpreter's message.
    const std::string& why() const { return reason.empty() ? message : reason; }
};

// The DOS command interpreter as the programs use it: one command line of at
// most 124 characters at a time, run to its end, sharing the program's
// current directory.
class CommandInterpreter {
public:
    virtual ~CommandInterpreter() = default;
    virtual CommandOutcome run(std::string_view command_line) = 0;
};

}  // namespace platform
