/*
 * Runs tables of argument lists through the command line parser for two made-up tools, one with a
 * plain flag and a fixed operand count, one with value options, a list option and two possible
 * counts. Each row names the action expected; operands and options are compared for rows that run,
 * and part of the message for usage errors.
 */
#include "tools/libraries/tool_support/command_line.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Action = tools::ParsedCommandLine::Action;

TEST(CommandLine, SortsOptionsFromOperandsAndChecksTheCount) {
    const tools::ToolDescription tool{.name = "t", .usage = "t [--pad] A B", .description = "", .options = {"--pad"},
                               .operand_counts = {2}};
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::vector<std::string> operands;
        bool pad;
        std::string_view problem;  // part of the message for a usage error
    };
    // "--" ends the options, so "-a" and "--pad" after it are operands and the flag stays unset,
    // while a lone "-" is an operand anywhere. A repeated flag does no harm. Help and version win
    // over a wrong operand count, and "--help" also over the unknown option after it.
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
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto parsed = tools::parse_command_line(tool, test.arguments);
        EXPECT_EQ(parsed.action, test.action);
        // Operands and flags are compared only for a run; in the other rows those columns are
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

// Options that take a value, and a tool whose modes take different numbers
// of operands.
TEST(CommandLine, TakesOptionValuesAndAnyListedOperandCount) {
    // The counts 1 and 3 are alternatives, not a range: two operands are refused. "--list" stands
    // in both option lists, as it is a flag that also lifts the count check.
    const tools::ToolDescription tool{.name = "t", .usage = "t A B C | t A --watch D", .description = "",
                                      .options = {"--pad", "--list"}, .operand_counts = {1, 3},
                                      .value_options = {"--watch", "--into"}, .list_options = {"--list"}};
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::vector<std::string> operands;
        // Holds nullopt where the option was not given.
        std::optional<std::string> watch;
        std::string_view problem;    // part of the message for a usage error
    };
    // A value option takes the next argument whatever it looks like: "--pad" becomes the value,
    // and so does "--", which then ends nothing and leaves "a" and "x", two operands where 1 or 3
    // are expected. Unlike a flag, it may not be repeated, in either spelling. Two operands count
    // as missing one, since 3 is still possible; four exceed the largest count.
    const Case cases[] = {
        {{"a", "b", "c"}, Action::run, {"a", "b", "c"}, std::nullopt, ""},
        {{"a", "--watch", "rx"}, Action::run, {"a"}, "rx", ""},
        {{"--watch=rx dir", "a"}, Action::run, {"a"}, "rx dir", ""},
        {{"a", "--watch", "--pad"}, Action::run, {"a"}, "--pad", ""},
        {{"a", "--watch", "--", "x"}, Action::usage_error, {}, "", "missing operand: 1 or 3 expected, 2 given"},
        {{"a", "--watch="}, Action::run, {"a"}, "", ""},
        {{"a", "--watch"}, Action::usage_error, {}, "", "option '--watch' needs a value"},
        {{"a", "--watch", "x", "--watch=y"}, Action::usage_error, {}, "", "option '--watch' given twice"},
        {{"a", "b"}, Action::usage_error, {}, "", "missing operand: 1 or 3 expected, 2 given"},
        {{"a", "b", "c", "d"}, Action::usage_error, {}, "", "too many operands: 1 or 3 expected, 4 given"},
        {{"a", "--pad=1"}, Action::usage_error, {}, "", "unknown option '--pad=1'"},
        // A list option takes any number of operands, none too.
        {{"--list", "a", "b", "c", "d"}, Action::run, {"a", "b", "c", "d"}, std::nullopt, ""},
        {{"--list"}, Action::run, {}, std::nullopt, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto parsed = tools::parse_command_line(tool, test.arguments);
        // The parser's own message is shown when a row ends in another action than expected.
        EXPECT_EQ(parsed.action, test.action) << parsed.usage_problem;
        if (test.action == Action::run) {
            EXPECT_EQ(parsed.command_line.operands, test.operands);
            EXPECT_EQ(parsed.command_line.value("--watch"), test.watch);
            // No row gives "--into", so a value here would mean that one option's value was filed
            // under another.
            EXPECT_EQ(parsed.command_line.value("--into"), std::nullopt);
        }
        if (test.action == Action::usage_error) {
            EXPECT_NE(parsed.usage_problem.find(test.problem), std::string::npos) << parsed.usage_problem;
        }
    }
}

}  // namespace
