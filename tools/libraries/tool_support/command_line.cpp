/*
 * Turns a tool's arguments into a parsed command line and runs the tool's body under one set of
 * exit statuses. parse_command_line prints nothing: it records the action asked for and the first
 * problem found. run_tool then acts on that record, answering --help and --version, reporting a
 * bad command line, or setting up signal handling and calling the body, whose exceptions it turns
 * into messages.
 */
#include "tools/libraries/tool_support/command_line.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <iostream>

#include "platform/core/dos_error.h"
#include "platform/host/signal_cleanup.h"
#include "platform/host/standard_streams.h"
#include "tools/libraries/tool_support/output_line.h"

namespace tools {

namespace {

// Serves both the problems the parser finds and a UsageError thrown by the body, so the two look
// alike to the user.
void write_usage_error(const ToolDescription& tool, std::string_view problem) {
    write_line(std::cerr, std::string(tool.name) + ": " + std::string(problem));
    std::cerr << "Usage: " << tool.usage << "\n"
              << "Try '" << tool.name << " --help' for more information.\n";
}

// --help and --version: the text on standard output, exit status 0; an
// output that cannot take it is a failure, said on standard error.
int write_answer(const ToolDescription& tool, const std::string& text) {
    // Cleared first, so that an error left by an earlier call is not reported as the reason for
    // this write.
    errno = 0;
    // The flush makes a full disk or closed output show here, while the exit status can still tell
    // of it.
    if (std::cout << text << std::flush) {
        return 0;
    }
    // A stream can fail without setting errno; EIO then stands in as the reason.
    const int error_number = errno != 0 ? errno : EIO;
    write_line(std::cerr, std::string(tool.name) + ": " + std::string(platform::message_for_errno(error_number)) +
                              " (writing to standard output): " + platform::reason_for_errno(error_number));
    return 1;
}

bool is_listed(const std::vector<std::string_view>& listed, std::string_view name) {
    return std::find(listed.begin(), listed.end(), name) != listed.end();
}

// "3", "1 or 3", "1, 2 or 3".
std::string operand_count_text(const std::vector<std::size_t>& counts) {
    std::string text;
    for (std::size_t index = 0; index < counts.size(); ++index) {
        if (index > 0) {
            // The separator goes before its number, so " or " comes only ahead of the last one.
            text += index + 1 == counts.size() ? " or " : ", ";
        }
        text += std::to_string(counts[index]);
    }
    return text;
}

}  // namespace

// Looks among the flags only; an option that takes a value is found through value().
bool CommandLine::has_option(std::string_view option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
}

// The map's transparent comparison lets a string_view be looked up without building a string.
std::optional<std::string> CommandLine::value(std::string_view option) const {
    const auto found = values.find(option);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

ParsedCommandLine parse_command_line(const ToolDescription& tool, const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    // Parsing goes on after a problem, because a later --help must still be able to replace the
    // usage error.
    auto refuse = [&parsed](std::string problem) {
        // The first problem is the one reported.
        if (parsed.action != ParsedCommandLine::Action::usage_error) {
            parsed.action = ParsedCommandLine::Action::usage_error;
            parsed.usage_problem = std::move(problem);
        }
    };
    bool options_ended = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // The size test makes an empty argument an operand, just like a lone "-".
        const bool is_option = !options_ended && argument.size() > 1 && argument.front() == '-';
        if (!is_option) {
            parsed.command_line.operands.push_back(argument);
            continue;
        }
        // Only the first "=" splits, so a value may contain more of them. Without one, find gives
        // npos and the name is the whole argument.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help" || argument == "-h") {
            // Help wins over everything else on the line, as with most tools.
            parsed.action = ParsedCommandLine::Action::help;
            return parsed;
        } else if (argument == "--version") {
            // Like help, this replaces a problem noted earlier and leaves the rest of the line
            // unread.
            parsed.action = ParsedCommandLine::Action::version;
            return parsed;
        } else if (is_listed(tool.value_options, name)) {
            std::optional<std::string> value;
            if (equals != std::string::npos) {
                // "--watch=" gives an empty value, which still counts as given.
                value = argument.substr(equals + 1);
            } else if (index + 1 < arguments.size()) {
                // Moving the index on consumes the argument, so the loop does not read it again:
                // in "--watch --help" the text "--help" is the value.
                value = arguments[++index];
            }
            if (!value) {
                refuse("option '" + name + "' needs a value");
            } else if (!parsed.command_line.values.emplace(name, *value).second) {
                // emplace leaves the map as it was when the name is already there, which is how a
                // repeat is noticed.
                refuse("option '" + name + "' given twice");
            }
        } else if (is_listed(tool.options, argument)) {
            // A repeated flag is no error and is kept once. Flags are matched by the whole
            // argument, so one with "=" and a text after it is not recognised here.
            if (!parsed.command_line.has_option(argument)) {
                parsed.command_line.options.push_back(argument);
            }
        } else {
            refuse("unknown option '" + argument + "'");
        }
    }
    if (parsed.action == ParsedCommandLine::Action::usage_error) {
        return parsed;
    }
    const std::size_t given = parsed.command_line.operands.size();
    // One list option among those given is enough to lift the check of the operand count.
    const bool any_count = std::any_of(tool.list_options.begin(), tool.list_options.end(),
                                       [&parsed](std::string_view flag) { return parsed.command_line.has_option(flag); });
    if (!any_count && std::find(tool.operand_counts.begin(), tool.operand_counts.end(), given) == tool.operand_counts.end()) {
        // Too few means that some accepted count is larger: with {1, 3}, two operands are reported
        // as "missing operand: 1 or 3 expected, 2 given", and four as too many.
        const bool too_few = std::any_of(tool.operand_counts.begin(), tool.operand_counts.end(),
                                         [given](std::size_t count) { return given < count; });
        refuse((too_few ? "missing operand: " : "too many operands: ") + operand_count_text(tool.operand_counts) +
               " expected, " + std::to_string(given) + " given");
    }
    return parsed;
}

int run_tool(const ToolDescription& tool, int argc, char** argv,
             const std::function<void(const CommandLine&)>& body) {
    // A closed standard stream's number must not go to an output file,
    // where the messages meant for the stream would land.
    platform::reserve_standard_streams();
    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program name; messages take theirs from tool.name.
    for (int index = 1; index < argc; ++index) {
        arguments.emplace_back(argv[index]);
    }
    const ParsedCommandLine parsed = parse_command_line(tool, arguments);
    switch (parsed.action) {
    case ParsedCommandLine::Action::help:
        return write_answer(tool, "Usage: " + std::string(tool.usage) + "\n" + std::string(tool.description));
    case ParsedCommandLine::Action::version:
        return write_answer(tool, std::string(tool.name) + " " + PICMEND_VERSION + "\n");
    case ParsedCommandLine::Action::usage_error:
        write_usage_error(tool, parsed.usage_problem);
        return 2;
    // The one action that leaves the switch without returning, to reach the body below.
    case ParsedCommandLine::Action::run:
        break;
    }
    // A signal removes the temporary file of an output being written; a
    // file size limit is a full disk: the write fails and is reported.
    platform::install_signal_cleanup();
    // With the signal ignored, a write past the limit returns an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        body(parsed.command_line);
        return 0;
    } catch (const UsageError& error) {
        // UsageError is itself a std::exception, so its handler has to come first; after the
        // general one it would never be reached and the status would be 1.
        write_usage_error(tool, error.what());
        return 2;
    } catch (const std::exception& error) {
        write_line(std::cerr, std::string(tool.name) + ": " + error.what());
        return 1;
    }
}

}  // namespace tools
