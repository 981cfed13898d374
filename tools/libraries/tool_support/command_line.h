#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// What a tool accepts on its command line and says about itself.
struct ToolDescription {
    std::string_view name;                  // program name, the prefix of every message
    std::string_view usage;                 // the usage line(s), without "Usage: "
    std::string_view description;           // the rest of --help, after the usage
    std::vector<std::string_view> options;  // flags beyond --help and --version, e.g. "--pad"
    std::vector<std::size_t> operand_counts;      // the numbers of operands accepted, e.g. {3} or {1, 3}
    std::vector<std::string_view> value_options{};  // options taking a value: "--watch DIR" or "--watch=DIR"
    // Flags of `options` with which any number of operands is taken
    // ("--fingerprint KEY..."):
    // the tool's body checks them.
    std::vector<std::string_view> list_options{};
};

// The parsed command line: the operands in order, the flags that were given
// and the values of the options that take one.
struct CommandLine {
    std::vector<std::string> operands;
    std::vector<std::string> options;
    std::map<std::string, std::string, std::less<>> values;

    bool has_option(std::string_view option) const;
    // The value given to an option that takes one, if it was given.
    std::optional<std::string> value(std::string_view option) const;
};

// Thrown by a tool's body for an operand it cannot take (an unknown mode):
// reported like a bad command line, with exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the command line asks for, before anything runs.
struct ParsedCommandLine {
    enum class Action { run, help, version, usage_error };
    Action action = Action::run;
    CommandLine command_line;
    std::string usage_problem;  // for usage_error: what was wrong
};

// Parses `arguments` (without the program name). "-h" is "--help", as with
// picmend and permforge. "--" ends the options, so
// an operand may begin with "-"; a lone "-" is an operand. An option that
// takes a value takes the next argument whatever it is, or the text after
// "="; one given twice or without a value is a usage error.
ParsedCommandLine parse_command_line(const ToolDescription& tool, const std::vector<std::string>& arguments);

// Runs a tool: --help and --version print to standard output and exit 0; a
// bad command line prints "NAME: problem" and the usage to standard error
// and exits 2; otherwise runs `body`, and any error escaping it is written as
// "NAME: message" to standard error with exit status 1 (2 for UsageError).
// While `body` runs, SIGINT, SIGTERM and SIGHUP remove the temporary file of
// an output being written before they end the tool, and a file size limit
// (SIGXFSZ) fails the write as a full disk does.
int run_tool(const ToolDescription& tool, int argc, char** argv,
             const std::function<void(const CommandLine&)>& body);

}  // namespace tools
