/*
 * Sorts a tool's arguments into options and operands and runs the tool's body, turning the outcome
 * into an exit status. parse_command_line() prints nothing and only reports which action to take;
 * run_tool() does the printing and calls the body only for the run action. The status is 0 for
 * success, 1 for a failure and 2 for wrong usage, whether the parser or the body found it.
 */
#include "tools/tool_support/command_line.h"

#include <algorithm>
#include <exception>
#include <iostream>


namespace tools {

namespace {

void write_usage_error(const ToolDescription& tool, std::string_view problem) {
    std::cerr << tool.name << ": " << problem << "\n"
              << "Usage: " << tool.usage << "\n"
              << "Try '" << tool.name << " --help' for more information.\n";
}

}  // namespace

bool CommandLine::has_option(std::string_view option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
}

ParsedCommandLine parse_command_line(const ToolDescription& tool, const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    bool options_ended = false;
    for (const std::string& argument : arguments) {
        // A lone "-" is an operand because of the size test, and after "--" everything is, even
        // "--help" or a second "--".
        const bool is_option = !options_ended && argument.size() > 1 && argument.front() == '-';
        if (!is_option) {
            parsed.command_line.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help") {
            // Help wins over everything else on the line, as with most tools.
            parsed.action = ParsedCommandLine::Action::help;
            return parsed;
        } else if (argument == "--version") {
            // This also overrides an unknown option seen earlier. Between --version and --help,
            // the one that comes first wins.
            parsed.action = ParsedCommandLine::Action::version;
            return parsed;
        } else if (std::find(tool.options.begin(), tool.options.end(), argument) != tool.options.end()) {
            // A repeated option is kept once, so the list holds no duplicates.
            if (!parsed.command_line.has_option(argument)) {
                parsed.command_line.options.push_back(argument);
            }
        } else if (parsed.action != ParsedCommandLine::Action::usage_error) {
            // Only the first unknown option is reported, but the loop goes on so that a later
            // --help or --version can still win.
            parsed.action = ParsedCommandLine::Action::usage_error;
            parsed.usage_problem = "unknown option '" + argument + "'";
        }
    }
    // An unknown option is reported ahead of a wrong operand count, which would replace its
    // message below.
    if (parsed.action == ParsedCommandLine::Action::usage_error) {
        return parsed;
    }
    const std::size_t given = parsed.command_line.operands.size();
    // The count must match exactly: 2 operands where 3 are due give "missing operand: 3 expected,
    // 2 given".
    if (given != tool.operand_count) {
        parsed.action = ParsedCommandLine::Action::usage_error;
        parsed.usage_problem = (given < tool.operand_count ? "missing operand: " : "too many operands: ") +
                               std::to_string(tool.operand_count) + " expected, " +
                               std::to_string(given) + " given";
    }
    return parsed;
}

int run_tool(const ToolDescription& tool, int argc, char** argv,
             const std::function<void(const CommandLine&)>& body) {
    std::vector<std::string> arguments;
    // Starts at 1, as argv[0] is the program's own name.
    for (int index = 1; index < argc; ++index) {
        arguments.emplace_back(argv[index]);
    }
    const ParsedCommandLine parsed = parse_command_line(tool, arguments);
    switch (parsed.action) {
    case ParsedCommandLine::Action::help:
        std::cout << "Usage: " << tool.usage << "\n" << tool.description;
        // Flushing here brings out a failed write, such as one to a full disk, while the exit
        // status can still tell of it.
        return std::cout.flush() ? 0 : 1;
    case ParsedCommandLine::Action::version:
        std::cout << tool.name << " " << PICMEND_VERSION << "\n";
        return std::cout.flush() ? 0 : 1;
    case ParsedCommandLine::Action::usage_error:
        write_usage_error(tool, parsed.usage_problem);
        return 2;
    case ParsedCommandLine::Action::run:
        break;
    }
    try {
        body(parsed.command_line);
        return 0;
    } catch (const UsageError& error) {
        // Handlers are tried in order, so this one has to stand before the general one for the
        // usage lines and status 2 to apply.
        write_usage_error(tool, error.what());
        return 2;
    } catch (const std::exception& error) {
        std::cerr << tool.name << ": " << error.what() << "\n";
        return 1;
    }
}

}  // namespace tools
