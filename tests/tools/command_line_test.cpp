/*
 * Checks parse_command_line() with a table of argument lists for one tool that takes two operands
 * and knows the option --pad. Each row gives the expected action and, where that is to run, the
 * operands and whether --pad was seen; for a usage error it gives part of the message.
 */
#include "tools/tool_support/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = tools::ParsedCommandLine::Action;

TEST(CommandLine, SortsOptionsFromOperandsAndChecksTheCount) {
    const tools::ToolDescription tool{.name = "t", .usage = "t [--pad] A B", .description = "", .options = {"--pad"},
                               .operand_count = 2};
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::vector<std::string> operands;
        bool pad;
        std::string_view problem;  // part of the message for a usage error
    };
    // A lone - counts as an operand, and after -- even --pad is one, so that row expects pad to be
    // false. --help wins over the unknown option behind it, and --version is accepted with one
    // operand too few.
    const Case cases[] = {
        {{"a", "b"}, Action::run, {"a", "b"}, false, ""},
        {{"a", "--pad", "b"}, Action::run, {"a", "b"}, true, ""},
        {{"--pad", "--pad", "a", "b"}, Action::run, {"a", "b"}, true, ""},
        {{"--", "-a", "--pad"}, Action::run, {"-a", "--pad"}, false, ""},
        {{"-", "b"}, Action::run, {"-", "b"}, false, ""},
        {{"a", "--help", "--bogus"}, Action::help, {}, false, ""},
        {{"--version", "a"}, Action::version, {}, false, ""},
        {{"a"}, Action::usage_error, {}, false, "missing operand"},
        {{}, Action::usage_error, {}, false, "missing operand"},
        {{"a", "b", "c"}, Action::usage_error, {}, false, "too many operands"},
        {{"a", "b", "--bogus"}, Action::usage_error, {}, false, "unknown option '--bogus'"},
        {{"-p", "a", "b"}, Action::usage_error, {}, false, "unknown option '-p'"},
    };
    for (const Case& test : cases) {
        // Names the arguments in a failure message, which would otherwise not tell the row.
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto parsed = tools::parse_command_line(tool, test.arguments);
        EXPECT_EQ(parsed.action, test.action);
        // The other actions leave operands and pad unchecked; their values in the table are only
        // fillers.
        if (test.action == Action::run) {
            EXPECT_EQ(parsed.command_line.operands, test.operands);
            EXPECT_EQ(parsed.command_line.has_option("--pad"), test.pad);
        }
        if (test.action == Action::usage_error) {
            EXPECT_NE(parsed.usage_problem.find(test.problem), std::string::npos) << parsed.usage_problem;
        }
    }
}

}  // namespace
