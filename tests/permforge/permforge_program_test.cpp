// The permforge program itself: its dialogue on a pipe and on a terminal,
// the key files it leaves, its failures and exit statuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/cp437.h"
#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/special_files.h"
#include "tests/support/vt_screen.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;

const std::string k_prompt = "Entrer le Nom du fichier clef (.KEY) a creer ( ex: PERSO ) : ";
const std::string k_question = " exists. Replace it (Y/N)? ";  // after the key's name
const std::vector<std::string> k_progress_rows = {
    "Generation d'une clef de cryptage : 100 %",
    "Anti-bugger : 100 %",
    "verification : 100 %",
    "Calcul de la clef de décryptage :  100 %",
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<int> numbers_of(const std::string& line) {
    std::vector<int> numbers;
    std::istringstream stream(line);
    for (int value; stream >> value;) {
        numbers.push_back(value);
    }
    return numbers;
}

// Checks a key file against its layout: seven CR LF lines, 768 flags of 0 or
// 1, a permutation of 0 to 767 and its inverse, 9913 bytes.
void expect_complete_key(const std::string& bytes) {
    EXPECT_EQ(bytes.size(), 9913u);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    lines.push_back(bytes.substr(start));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], " Clef de cryptage pour SSTV TESSELOR version 4.0");
    EXPECT_EQ(lines[1], " Clef de second niveau:");
    EXPECT_EQ(lines[3], " Clef de premier niveau:");
    EXPECT_EQ(lines[5], "Clef de decryptage (fonction r\x82" "ciproque) :");
    std::vector<int> flags = numbers_of(lines[2]);
    std::vector<int> permutation = numbers_of(lines[4]);
    std::vector<int> inverse = numbers_of(lines[6]);
    ASSERT_EQ(flags.size(), 768u);
    ASSERT_EQ(permutation.size(), 768u);
    ASSERT_EQ(inverse.size(), 768u);
    EXPECT_EQ(std::set<int>(flags.begin(), flags.end()), (std::set<int>{0, 1}));
    EXPECT_EQ(std::set<int>(permutation.begin(), permutation.end()).size(), 768u);
    for (int n = 0; n < 768; ++n) {
        ASSERT_GE(permutation[n], 0);
        ASSERT_LT(permutation[n], 768);
        EXPECT_EQ(inverse[permutation[n]], n);
    }
    EXPECT_EQ(bytes.back(), ' ');
}

class PermforgeProgram : public ::testing::Test {
protected:
    ProcessOptions options(std::optional<std::string> input) const {
        ProcessOptions result;
        result.environment["DOS_DRIVE_C"] = m_directory.path().string();
        result.working_directory = m_directory.path();
        result.standard_input = std::move(input);
        return result;
    }
    ProcessResult run(std::optional<std::string> input) const {
        return test_support::run_process(test_support::program_path("permforge"), options(std::move(input)));
    }
    fs::path path(std::string_view name) const { return m_directory.path() / name; }
    std::set<std::string> names() const {
        std::set<std::string> result;
        for (const auto& entry : fs::directory_iterator(m_directory.path())) {
            result.insert(entry.path().filename().string());
        }
        return result;
    }

    test_support::ScopedTempDir m_directory;
};

TEST_F(PermforgeProgram, OnAPipeWritesTheFinalScreenAsPlainLines) {
    ProcessResult result = run("MYKEY\n");
    EXPECT_EQ(result.exit_status, 0);
    std::vector<std::string> expected{k_prompt + "MYKEY"};
    expected.insert(expected.end(), k_progress_rows.begin(), k_progress_rows.end());
    EXPECT_EQ(lines_of(result.standard_output), expected);
    EXPECT_EQ(result.standard_output.find('\x1b'), std::string::npos);
    EXPECT_EQ(result.standard_error, "");
    expect_complete_key(test_support::read_file(path("MYKEY.KEY")));
    struct stat status{};
    ASSERT_EQ(stat(path("MYKEY.KEY").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(PermforgeProgram, TakesTheNameFromAnyFormOfLine) {
    struct Case {
        std::string_view name;
        std::string input;
        std::string first_row;
        std::string file;
    };
    const Case cases[] = {
        {"last line without LF", "PERSO", k_prompt + "PERSO", "PERSO.KEY"},
        {"CR LF", "PERSO\r\n", k_prompt + "PERSO", "PERSO.KEY"},
        {"blanks around", "  PERSO  \n", k_prompt + "  PERSO", "PERSO.KEY"},
        {"typed in UTF-8", "clé\n", k_prompt + "clé", "clé.KEY"},
        {"a comma, then a name", "A,B\nKEY2\n", k_prompt + "A,B", "KEY2.KEY"},
        // Bytes 0x00 are dropped from the name as from any string item; the
        // screen shows them as blanks.
        {"a byte 0x00 inside", std::string("NA\0ME\n", 6), k_prompt + "NA ME", "NAME.KEY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult result = run(c.input);
        EXPECT_EQ(result.exit_status, 0) << result.standard_error;
        std::vector<std::string> lines = lines_of(result.standard_output);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], c.first_row);
        EXPECT_EQ(names(), std::set<std::string>{c.file});
        expect_complete_key(test_support::read_file(path(c.file)));
        fs::remove(path(c.file));
    }
}

TEST_F(PermforgeProgram, InputThatEndsBeforeANameIsFatal) {
    struct Case {
        std::string input;
        std::string detail;
    };
    // A line that had to be typed again says why, when no further line came.
    const Case cases[] = {
        {"", "from standard input, which ended before a name was typed"},
        {"A,B\n",
         "from standard input: the line \"A,B\" held a comma, which ends a name (Redo from start), and no further "
         "line came"},
        {"\"A\" B\n",
         "from standard input: the line \"\"A\" B\" held text after its closing quote (Redo from start), and no "
         "further line came"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.input);
        ProcessResult result = run(test.input);
        EXPECT_EQ(result.exit_status, 255);
        const std::string report = "Input past end of file in permforge: reading the key file name: " + test.detail;
        std::vector<std::string> lines = lines_of(result.standard_output);
        // The report wraps at column 80 like any text on the screen.
        std::vector<std::string> expected_tail;
        for (std::size_t at = 0; at < report.size(); at += 80) {
            expected_tail.push_back(report.substr(at, 80));
        }
        ASSERT_GE(lines.size(), expected_tail.size() + 1);
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(expected_tail.size()), lines.end()),
                  expected_tail);
        EXPECT_EQ(result.standard_error, report + "\n") << "and goes whole to standard error";
        EXPECT_EQ(names(), std::set<std::string>{});
    }
    EXPECT_EQ(lines_of(run("").standard_output)[0], k_prompt.substr(0, k_prompt.size() - 1));
}

TEST_F(PermforgeProgram, FailuresToCreateTheKeyAreFatal) {
    fs::create_directory(path("KEYS"));
    // A key replaces a file; a device, a FIFO or a socket of that name is
    // left alone (opening the FIFO would block; the device would swallow it).
    test_support::make_character_device(path("NULL.KEY"));
    test_support::make_fifo(path("PIPE.KEY"));
    test_support::make_socket(path("SOCK.KEY"));
    struct Case {
        std::string_view name;
        std::string input;
        std::string report_start;
        std::string_view says = {};  // the report also holds this
    };
    const Case cases[] = {
        {"Enter alone", "\n", "Bad file name in permforge"},
        {"an extension of its own", "PERSO.KEY\n", "Bad file name in permforge"},
        {"a wildcard", "PER*\n", "Bad file name in permforge"},
        {"a character outside code page 437", "PRIX\xE2\x82\xAC\n", "Bad file name in permforge"},
        {"a directory that does not exist", "NODIR\\PERSO\n", "Path not found in permforge"},
        {"a drive without a mapping", "Q:PERSO\n", "Device unavailable in permforge"},
        {"a directory where the key would go", "KEYS\n", "Path/File access error in permforge"},
        {"a character device", "NULL\n", "Path/File access error in permforge", "is a character device"},
        {"a FIFO", "pipe\n", "Path/File access error in permforge", "is a FIFO"},
        {"a socket", "SOCK\n", "Path/File access error in permforge", "is a socket"},
    };
    fs::create_directory(path("KEYS.KEY"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult result = run(c.input);
        EXPECT_EQ(result.exit_status, 255);
        EXPECT_EQ(result.standard_error.rfind(c.report_start, 0), 0u) << result.standard_error;
        EXPECT_NE(result.standard_output.find(c.report_start), std::string::npos);
        EXPECT_NE(result.standard_error.find(c.says), std::string::npos) << result.standard_error;
        EXPECT_EQ(result.standard_output.find("Generation"), std::string::npos) << "nothing was drawn";
        EXPECT_EQ(names(), (std::set<std::string>{"KEYS", "KEYS.KEY", "NULL.KEY", "PIPE.KEY", "SOCK.KEY"}));
    }
    EXPECT_EQ(test_support::describe_entry(path("NULL.KEY")), "character device");
    EXPECT_EQ(test_support::describe_entry(path("PIPE.KEY")), "FIFO");
}

// Once the key is complete and in place the run has succeeded: a screen
// that cannot be written is one line on standard error, not a failure, and
// never a file that takes standard output's place.
TEST_F(PermforgeProgram, AScreenThatCannotBeWrittenAfterTheKeyIsNoFailure) {
    struct Case {
        std::string_view name;
        test_support::StandardOutput output;
        std::string_view reason;
    };
    const Case cases[] = {
        {"standard output closed", test_support::StandardOutput::closed, "Bad file descriptor"},
        {"a full disk", test_support::StandardOutput::full_device, "No space left on device"},
        {"a pipe nobody reads", test_support::StandardOutput::closed_pipe, "Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path("PERSO.KEY"));
        ProcessOptions options_for_case = options("PERSO\n");
        options_for_case.standard_output = c.output;
        ProcessResult result = test_support::run_process(test_support::program_path("permforge"), options_for_case);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exit_status, 0) << result.standard_error;
        EXPECT_EQ(lines_of(result.standard_error).size(), 1u) << result.standard_error;
        EXPECT_EQ(result.standard_error.rfind("permforge: PERSO.KEY is written; the screen could not be", 0), 0u)
            << result.standard_error;
        EXPECT_NE(result.standard_error.find(c.reason), std::string::npos) << result.standard_error;
        expect_complete_key(test_support::read_file(path("PERSO.KEY")));
        EXPECT_EQ(names(), std::set<std::string>{"PERSO.KEY"});
    }
}

// A key replaced is every picture shuffled with it lost: with no terminal to
// ask on, a key of that name, found whatever its case, is never replaced.
TEST_F(PermforgeProgram, WithoutATerminalToAskAnExistingKeyIsKept) {
    ASSERT_EQ(run("PERSO\n").exit_status, 0);
    const std::string first = test_support::read_file(path("PERSO.KEY"));
    fs::remove(path("PERSO.KEY"));
    fs::create_directory(path("KEYS"));
    const std::string host = m_directory.path().string() + "/";
    struct Case {
        std::string_view name;
        std::string existing;  // the file, as the host spells it
        std::string typed;
        std::string described;  // how the report names the key
    };
    const Case cases[] = {
        {"typed as the file is spelt", "PERSO.KEY", "PERSO", "PERSO.KEY (" + host + "PERSO.KEY) exists"},
        {"typed in another case", "PERSO.KEY", "perso", "perso.KEY exists as PERSO.KEY (" + host + "PERSO.KEY)"},
        {"a file of another case", "perso.KEY", "PERSO", "PERSO.KEY exists as perso.KEY (" + host + "perso.KEY)"},
        {"an extension of another case", "PERSO.key", "PERSO",
         "PERSO.KEY exists as PERSO.key (" + host + "PERSO.key)"},
        {"in a directory", "KEYS/Perso.KEY", "KEYS\\PERSO",
         "KEYS\\PERSO.KEY exists as KEYS\\Perso.KEY (" + host + "KEYS/Perso.KEY)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::write_file(path(c.existing), first);
        ProcessResult result = run(c.typed + "\n");
        EXPECT_EQ(result.exit_status, 255);
        const std::string report = "File already exists in permforge: writing the key file: " + c.described +
                                   ", and standard input is no terminal to ask whether to replace it: a key is "
                                   "replaced only when the user answers Y";
        EXPECT_EQ(result.standard_error, report + "\n");
        std::vector<std::string> lines = lines_of(result.standard_output);
        ASSERT_GE(lines.size(), 3u) << result.standard_output;
        EXPECT_EQ(lines[0], k_prompt + c.typed);
        EXPECT_EQ(lines[1], "") << "the report's line break";
        EXPECT_EQ(lines[2], report.substr(0, 80)) << "the report on the screen";
        EXPECT_EQ(result.standard_output.find("Replace it"), std::string::npos) << "nothing asked";
        EXPECT_EQ(result.standard_output.find("Generation"), std::string::npos) << "nothing drawn";
        EXPECT_EQ(test_support::read_file(path(c.existing)), first);
        EXPECT_EQ(names(), (std::set<std::string>{"KEYS", c.existing.substr(0, c.existing.find('/'))}))
            << "no temporary file";
        fs::remove(path(c.existing));
    }
    // A link to a key stands for the key.
    test_support::write_file(path("PERSO.KEY"), first);
    fs::create_symlink("PERSO.KEY", path("LINK.KEY"));
    ProcessResult linked = run("LINK\n");
    EXPECT_EQ(linked.exit_status, 255);
    EXPECT_EQ(linked.standard_error.rfind("File already exists in permforge: writing the key file: LINK.KEY (", 0), 0u)
        << linked.standard_error;
    EXPECT_EQ(test_support::read_file(path("PERSO.KEY")), first);
    EXPECT_TRUE(fs::is_symlink(path("LINK.KEY")));
}

// With standard output redirected, the question goes to standard error
// like the prompt, and the terminal's own line editing gives the answer as
// a line: its first character answers.
TEST_F(PermforgeProgram, WithATerminalOnStandardInputALineAnswersTheQuestion) {
    struct Case {
        std::string_view name;
        std::string answer_line;  // typed after the name
        int status;
        std::string question_row;  // on the final screen; empty when the draw came
    };
    const std::string asked = "PERSO.KEY" + k_question;
    const Case cases[] = {
        {"yes", "yes\n", 0, ""},
        {"Y", "Y\n", 0, ""},
        {"no", "no\n", 1, asked + "n"},
        {"an empty line", "\n", 1, asked.substr(0, asked.size() - 1)},
        {"the input ends", "", 1, asked.substr(0, asked.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::write_file(path("PERSO.KEY"), "the old key");
        ProcessOptions terminal = options("PERSO\n" + c.answer_line);
        terminal.standard_input_is_terminal = true;
        ProcessResult result = test_support::run_process(test_support::program_path("permforge"), terminal);
        EXPECT_EQ(result.exit_status, c.status);
        EXPECT_EQ(result.standard_error, k_prompt + asked) << "the prompt and the question, nothing else";
        std::vector<std::string> expected{k_prompt + "PERSO"};
        if (c.status == 0) {
            expected.insert(expected.end(), k_progress_rows.begin(), k_progress_rows.end());
            expect_complete_key(test_support::read_file(path("PERSO.KEY")));
        } else {
            expected.push_back(c.question_row);
            EXPECT_EQ(test_support::read_file(path("PERSO.KEY")), "the old key");
        }
        EXPECT_EQ(lines_of(result.standard_output), expected);
        EXPECT_EQ(names(), std::set<std::string>{"PERSO.KEY"});
    }
}

TEST_F(PermforgeProgram, AFatalErrorLeavesAnExistingKeyUntouched) {
    test_support::write_file(path("PERSO.KEY"), "the old key");
    ProcessOptions limited = options("PERSO\ny\n");  // its replacement confirmed
    limited.standard_input_is_terminal = true;
    limited.file_size_limit = 5000;  // the key cannot be written whole
    ProcessResult result = test_support::run_process(test_support::program_path("permforge"), limited);
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_EQ(result.standard_error.rfind(k_prompt + "PERSO.KEY" + k_question + "Disk full in permforge", 0), 0u)
        << result.standard_error;
    EXPECT_EQ(test_support::read_file(path("PERSO.KEY")), "the old key");
    EXPECT_EQ(names(), std::set<std::string>{"PERSO.KEY"}) << "no temporary file left behind";
}

TEST_F(PermforgeProgram, WhatTheUserMayNotWriteIsRefused) {
    test_support::write_file(path("LOCKED.KEY"), "read-only key");
    chmod(path("LOCKED.KEY").c_str(), 0444);
    fs::create_directory(path("RO"));
    chmod(path("RO").c_str(), 0555);
    struct Case {
        std::string_view name;
        std::string input;
        std::string asked;  // the prompts on standard error when standard input is a terminal
    };
    const Case cases[] = {
        // DOS refuses to replace it, even once the user said so.
        {"a read-only key file, its replacement confirmed", "LOCKED\ny\n", k_prompt + "LOCKED.KEY" + k_question},
        {"a read-only directory", "RO\\PERSO\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions unprivileged = options(c.input);
        unprivileged.as_unprivileged_user = true;
        unprivileged.standard_input_is_terminal = !c.asked.empty();
        ProcessResult result = test_support::run_process(test_support::program_path("permforge"), unprivileged);
        EXPECT_EQ(result.exit_status, 255);
        const std::string report = "Path/File access error in permforge: creating the key file";
        EXPECT_EQ(result.standard_error.rfind(c.asked + report, 0), 0u) << result.standard_error;
    }
    EXPECT_EQ(test_support::read_file(path("LOCKED.KEY")), "read-only key");
    EXPECT_TRUE(fs::is_empty(path("RO")));
}

TEST_F(PermforgeProgram, AnswersHelpAndVersionAndIgnoresOtherArguments) {
    auto with = [this](std::string argument) {
        ProcessOptions arguments = options("MYKEY\n");
        arguments.arguments = {std::move(argument)};
        return test_support::run_process(test_support::program_path("permforge"), arguments);
    };
    ProcessResult help = with("--help");
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.standard_output.rfind("Usage: permforge\n", 0), 0u);
    ProcessResult version = with("--version");
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.standard_output.rfind("permforge ", 0), 0u);
    EXPECT_EQ(names(), std::set<std::string>{}) << "neither runs";
    // Any other argument is ignored with a note; the run asks for its name.
    ProcessResult other = with("PERSO");
    EXPECT_EQ(other.exit_status, 0);
    EXPECT_EQ(other.standard_error.rfind("permforge: arguments are ignored", 0), 0u) << other.standard_error;
    EXPECT_EQ(names(), std::set<std::string>{"MYKEY.KEY"});
}

// On a terminal.

class PermforgeTerminal : public PermforgeProgram {
protected:
    std::unique_ptr<test_support::PtyProcess> start(unsigned short rows = 25, unsigned short columns = 80,
                                                    std::optional<std::string> term = std::nullopt) const {
        ProcessOptions terminal = options(std::nullopt);
        if (term) {
            terminal.environment["TERM"] = *term;
        }
        return std::make_unique<test_support::PtyProcess>(test_support::program_path("permforge"), terminal, rows,
                                                          columns);
    }
    // permforge on a terminal, its standard output going to screen.txt.
    std::unique_ptr<test_support::PtyProcess> start_with_output_in_a_file() const {
        ProcessOptions shell = options(std::nullopt);
        shell.arguments = {"-c", "exec \"$0\" > screen.txt", test_support::program_path("permforge").string()};
        return std::make_unique<test_support::PtyProcess>("/bin/sh", shell);
    }
    // Types `typed` after the prompt, waits for the fatal report's key wait
    // and answers it; the run as it ended.
    ProcessResult run_to_fatal_report(std::string_view typed) const {
        auto program = start();
        EXPECT_TRUE(program->read_until("( ex: PERSO ) : ")) << program->output();
        program->type(typed);
        EXPECT_TRUE(program->read_until("Hit any key to return to system")) << program->output();
        EXPECT_TRUE(program->wait_for_raw_mode());
        program->type("x");
        ProcessResult result = program->wait();
        EXPECT_TRUE(program->terminal_is_canonical_with_echo());
        return result;
    }
    static test_support::VtScreen screen_of(const std::string& output, int rows = 25, int columns = 80) {
        test_support::VtScreen screen(rows, columns);
        screen.feed(output);
        return screen;
    }
};

TEST_F(PermforgeTerminal, ShowsTheDialogueInColourAndLeavesTheTerminalSane) {
    auto program = start();
    ASSERT_TRUE(program->read_until("( ex: PERSO ) : ")) << program->output();
    program->type("MYKEX\x7fY\r");  // the terminal's own line editing takes the backspace
    ProcessResult result = program->wait();
    EXPECT_EQ(result.exit_status, 0);
    test_support::VtScreen screen = screen_of(result.standard_output);
    EXPECT_EQ(screen.row_text(1), k_prompt + "MYKEY");
    for (int row = 2; row <= 5; ++row) {
        EXPECT_EQ(screen.row_text(row), k_progress_rows[static_cast<std::size_t>(row - 2)]);
    }
    EXPECT_EQ(screen.row_text(6), "");
    // Headings light grey (ANSI 7), the name and the numbers light green
    // (ANSI bright green, 10), all on black.
    struct Cell {
        int row, column, foreground;
    };
    for (Cell c : {Cell{1, 1, 7}, Cell{1, 61, 7}, Cell{1, 62, 10}, Cell{1, 66, 10}, Cell{2, 1, 7}, Cell{2, 38, 10},
                   Cell{3, 1, 7}, Cell{3, 15, 10}, Cell{4, 1, 7}, Cell{4, 20, 10}, Cell{5, 1, 7}, Cell{5, 40, 10}}) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(screen.cell(c.row, c.column).foreground, c.foreground);
        EXPECT_EQ(screen.cell(c.row, c.column).background, 0);
    }
    EXPECT_EQ(screen.cursor_row(), 6);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(screen.foreground(), -1) << "colours reset for what comes next";
    EXPECT_TRUE(program->terminal_is_canonical_with_echo());
    expect_complete_key(test_support::read_file(path("MYKEY.KEY")));
}

// The first `columns` characters of a UTF-8 text, trailing blanks dropped
// as a terminal row's text has them.
std::string cut(const std::string& text, std::size_t columns) {
    std::string result;
    std::vector<std::string_view> characters = platform::utf8_characters(text);
    for (std::size_t index = 0; index < std::min(columns, characters.size()); ++index) {
        result += characters[index];
    }
    return result.substr(0, result.find_last_not_of(' ') + 1);
}

TEST_F(PermforgeTerminal, ASmallTerminalShowsThePromptAndTheRowsCutAtItsEdge) {
    struct Case {
        unsigned short rows, columns;
    };
    for (Case size : {Case{10, 40}, Case{25, 79}, Case{4, 80}}) {
        SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.columns));
        auto program = start(size.rows, size.columns);
        // The prompt is there before anything is typed. Where the cursor
        // would stand beyond the edge, its row is shown moved left so that
        // the typing stays in sight: the prompt's end is what shows.
        const std::size_t shift = k_prompt.size() + 1 > size.columns ? k_prompt.size() + 1 - size.columns : 0;
        const std::string shown_prompt = cut(k_prompt.substr(shift), size.columns);
        ASSERT_TRUE(program->read_until("( ex: PERSO ) :")) << program->output();
        ASSERT_TRUE(program->still_running_after(std::chrono::milliseconds(100)));
        test_support::VtScreen asking = screen_of(program->output(), size.rows, size.columns);
        EXPECT_EQ(asking.row_text(1), shown_prompt);
        EXPECT_EQ(asking.cursor_column(), static_cast<int>(k_prompt.size() + 1 - shift));
        program->type("MYKEY\r");
        ProcessResult result = program->wait();
        EXPECT_EQ(result.exit_status, 0);
        test_support::VtScreen screen = screen_of(result.standard_output, size.rows, size.columns);
        EXPECT_EQ(screen.row_text(1), cut(k_prompt + "MYKEY", size.columns));
        for (int row = 2; row <= std::min<int>(5, size.rows); ++row) {
            EXPECT_EQ(screen.row_text(row), cut(k_progress_rows[static_cast<std::size_t>(row - 2)], size.columns));
        }
        EXPECT_TRUE(screen.autowrap()) << "long lines wrap again afterwards";
        EXPECT_TRUE(program->terminal_is_canonical_with_echo());
        expect_complete_key(test_support::read_file(path("MYKEY.KEY")));
        fs::remove(path("MYKEY.KEY"));
    }
}

TEST_F(PermforgeTerminal, AWindowMadeSmallerWhileTheNameIsAskedForIsDrawnAgain) {
    auto program = start();
    ASSERT_TRUE(program->read_until("( ex: PERSO ) : ")) << program->output();
    program->type("MY");
    ASSERT_TRUE(program->read_until("MY"));
    const std::size_t before = program->output().size();
    program->resize(10, 40);
    // Drawn again from a cleared screen, within the new edges, while nothing
    // more is typed.
    test_support::VtScreen screen(10, 40);
    for (int attempt = 0; attempt < 100 && screen.cursor_column() != 40; ++attempt) {
        program->read_until("output that never comes", std::chrono::milliseconds(50));
        const std::size_t redrawn = program->output().find("\x1b[2J", before);
        if (redrawn != std::string::npos) {
            screen = test_support::VtScreen(10, 40);
            screen.feed(program->output().substr(redrawn));
        }
    }
    // The cursor's row stands moved left, so that the typing stays in sight.
    const std::string row_one = k_prompt + "MY";
    EXPECT_EQ(screen.row_text(1), row_one.substr(row_one.size() - 39)) << program->output().substr(before);
    EXPECT_EQ(screen.cursor_column(), 40);
    program->type("KEY\r");
    EXPECT_EQ(program->wait().exit_status, 0);
    EXPECT_EQ(names(), std::set<std::string>{"MYKEY.KEY"});
}

TEST_F(PermforgeTerminal, ATerminalWithoutEscapesGetsPlainText) {
    for (std::string term : {"dumb", "no-such-terminal"}) {
        SCOPED_TRACE(term);
        auto program = start(25, 80, term);
        ASSERT_TRUE(program->read_until("( ex: PERSO ) : ")) << program->output();
        program->type("MYKEY\r");
        ProcessResult result = program->wait();
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.standard_output.find('\x1b'), std::string::npos) << result.standard_output;
        // The prompt stands once, as it was asked, and the rest follows it.
        EXPECT_EQ(test_support::count_of(result.standard_output, "( ex: PERSO ) : "), 1u) << result.standard_output;
        const test_support::VtScreen screen = screen_of(result.standard_output);
        EXPECT_EQ(screen.row_text(1), k_prompt + "MYKEY");
        for (std::size_t row = 0; row < k_progress_rows.size(); ++row) {
            EXPECT_EQ(screen.row_text(static_cast<int>(row) + 2), k_progress_rows[row]);
        }
        expect_complete_key(test_support::read_file(path("MYKEY.KEY")));
        fs::remove(path("MYKEY.KEY"));
    }
}

TEST_F(PermforgeTerminal, CursorKeysEditTheNameAndAreNeverTakenAsText) {
    auto program = start();
    ASSERT_TRUE(program->read_until("( ex: PERSO ) : ")) << program->output();
    // Left, Up, Home, Right, Delete, End, Down, F5: "MYKEY" in the end.
    program->type("MKEYX\x1b[D\x1b[A\x1b[H\x1b[C");
    program->type("Y\x1b[F\x1b[D\x1b[3~\x1b[B\x1b[15~\r");
    ProcessResult result = program->wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_EQ(names(), std::set<std::string>{"MYKEY.KEY"});
    EXPECT_EQ(screen_of(result.standard_output).row_text(1), k_prompt + "MYKEY");
    EXPECT_TRUE(program->terminal_is_canonical_with_echo());
}

TEST_F(PermforgeTerminal, CtrlDEndsTheInput) {
    {
        SCOPED_TRACE("after a name");
        auto program = start();
        ASSERT_TRUE(program->read_until("( ex: PERSO ) : "));
        program->type("MYKEY\x04");
        EXPECT_EQ(program->wait().exit_status, 0);
        EXPECT_EQ(names(), std::set<std::string>{"MYKEY.KEY"});
    }
    {
        SCOPED_TRACE("on an empty line");
        fs::remove(path("MYKEY.KEY"));
        ProcessResult result = run_to_fatal_report("\x04");
        EXPECT_EQ(result.exit_status, 255);
        // No line was read: the report's line break leaves the prompt's row.
        EXPECT_EQ(screen_of(result.standard_output).row_text(2).rfind("Input past end of file in permforge", 0), 0u)
            << result.standard_output;
        EXPECT_EQ(names(), std::set<std::string>{});
    }
}

// A user types the name as soon as the prompt shows, the first key perhaps
// before it does: the keys must already go to the line editor, never
// through the terminal's own line editing, which would take a Ctrl-D for
// itself and leave the run waiting for ever. The terminal holds the
// program's output (flow control, Ctrl-S) from before it starts: by then
// the terminal must already deliver keys raw.
TEST_F(PermforgeTerminal, KeysAreReadRawBeforeThePromptCanBeSeen) {
    ProcessOptions shell = options(std::nullopt);
    shell.arguments = {"-c", "read go && exec \"$0\"", test_support::program_path("permforge").string()};
    test_support::PtyProcess program("/bin/sh", shell);
    program.type("\x13");  // Ctrl-S: the terminal holds what the program writes
    program.type("go\r");
    ASSERT_TRUE(program.wait_for_raw_mode()) << "keys would go through the terminal's line editing";
    EXPECT_FALSE(program.read_until("( ex: PERSO )", std::chrono::milliseconds(200))) << "the prompt was held";
    program.type("MYKEY\x04");
    program.type("\x11");  // Ctrl-Q: the terminal shows what was held
    const ProcessResult result = program.wait();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(screen_of(result.standard_output).row_text(1), k_prompt + "MYKEY") << result.standard_output;
    EXPECT_EQ(names(), std::set<std::string>{"MYKEY.KEY"});
    EXPECT_TRUE(program.terminal_is_canonical_with_echo());
}

// The question stands on the row after the name, before the draw: one key
// answers it, Y or y replacing the key. Any other key keeps it, as it was,
// and the run ends there; the screen shows the dialogue up to the answer.
TEST_F(PermforgeTerminal, AnExistingKeyIsReplacedOnlyWhenTheAnswerIsY) {
    ASSERT_EQ(run("OLD\n").exit_status, 0);
    const std::string old_key = test_support::read_file(path("OLD.KEY"));
    fs::remove(path("OLD.KEY"));
    const std::string asked = "PERSO.KEY" + k_question;
    struct Case {
        std::string_view name;
        std::string existing;  // as the host spells it
        std::string answer;    // typed
        int status;
        std::string echo;  // shown after the question when the key is kept
    };
    const Case cases[] = {
        {"y", "PERSO.KEY", "y", 0, ""},
        {"Y, the key found in another case", "perso.KEY", "Y", 0, ""},
        {"y, the extension in another case", "PERSO.key", "y", 0, ""},
        {"n", "PERSO.KEY", "n", 1, "n"},
        {"another letter, the key found in another case", "perso.KEY", "x", 1, "x"},
        {"Enter", "PERSO.KEY", "\r", 1, ""},
        {"a cursor key", "PERSO.KEY", "\x1b[A", 1, ""},
        {"Ctrl-D", "PERSO.KEY", "\x04", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::write_file(path(c.existing), old_key);
        auto program = start();
        ASSERT_TRUE(program->read_until("( ex: PERSO ) : ")) << program->output();
        program->type("PERSO\r");
        ASSERT_TRUE(program->read_until("Replace it (Y/N)?")) << program->output();
        ASSERT_TRUE(program->still_running_after(std::chrono::milliseconds(100))) << "it waits for the answer";
        test_support::VtScreen asking = screen_of(program->output());
        EXPECT_EQ(asking.row_text(1), k_prompt + "PERSO");
        EXPECT_EQ(asking.row_text(2), asked.substr(0, asked.size() - 1));
        EXPECT_EQ(asking.row_text(3), "") << "nothing drawn yet";
        EXPECT_EQ(asking.cell(2, 1).foreground, 7) << "the question in the prompt's colour";
        EXPECT_EQ(asking.cursor_row(), 2);
        EXPECT_EQ(asking.cursor_column(), static_cast<int>(asked.size()) + 1);
        EXPECT_TRUE(asking.cursor_visible());
        program->type(c.answer);
        ProcessResult result = program->wait();
        EXPECT_EQ(result.exit_status, c.status);
        test_support::VtScreen screen = screen_of(result.standard_output);
        EXPECT_EQ(screen.row_text(1), k_prompt + "PERSO");
        if (c.status == 0) {
            // The rest of the dialogue as on any run, the question's row taken by the draw.
            for (int row = 2; row <= 5; ++row) {
                EXPECT_EQ(screen.row_text(row), k_progress_rows[static_cast<std::size_t>(row - 2)]);
            }
            EXPECT_EQ(screen.row_text(6), "");
            const std::string key = test_support::read_file(path(c.existing));
            expect_complete_key(key);
            EXPECT_NE(key, old_key) << "a new random key";
            struct stat status{};
            ASSERT_EQ(stat(path(c.existing).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0600u);
        } else {
            EXPECT_EQ(screen.row_text(2), c.echo.empty() ? asked.substr(0, asked.size() - 1) : asked + c.echo);
            if (!c.echo.empty()) {
                EXPECT_EQ(screen.cell(2, static_cast<int>(asked.size()) + 1).foreground, 10)
                    << "echoed in the name's colour";
            }
            EXPECT_EQ(screen.row_text(3), "");
            EXPECT_EQ(screen.cursor_row(), 3) << "the answer ends its row";
            EXPECT_EQ(screen.cursor_column(), 1);
            EXPECT_EQ(test_support::read_file(path(c.existing)), old_key) << "byte for byte";
        }
        EXPECT_EQ(names(), std::set<std::string>{c.existing}) << "the spelling kept; no temporary file";
        EXPECT_TRUE(program->terminal_is_canonical_with_echo());
        fs::remove(path(c.existing));
    }
}

// A key typed with the name, before the question could be seen (a second
// Enter, a pasted line's rest, a y typed in haste), is no answer to it.
TEST_F(PermforgeTerminal, AKeyTypedBeforeTheQuestionShowsIsNoAnswer) {
    test_support::write_file(path("PERSO.KEY"), "the old key");
    auto program = start();
    ASSERT_TRUE(program->read_until("( ex: PERSO ) : ")) << program->output();
    program->type("PERSO\ry");
    ASSERT_TRUE(program->read_until("Replace it (Y/N)?")) << program->output();
    EXPECT_TRUE(program->still_running_after(std::chrono::milliseconds(200))) << "the y typed ahead was dropped";
    program->type("n");
    ProcessResult result = program->wait();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(screen_of(result.standard_output).row_text(2), "PERSO.KEY" + k_question + "n");
    EXPECT_EQ(test_support::read_file(path("PERSO.KEY")), "the old key");
}

TEST_F(PermforgeTerminal, AFatalErrorWaitsForAKey) {
    ProcessResult result = run_to_fatal_report("PERSO.KEY\r");
    EXPECT_EQ(result.exit_status, 255);
    test_support::VtScreen screen = screen_of(result.standard_output);
    EXPECT_EQ(screen.row_text(1), k_prompt + "PERSO.KEY");
    EXPECT_EQ(screen.row_text(2), "");
    // The report line is longer than a row: it goes on on row 4.
    EXPECT_EQ(screen.row_text(3).rfind("Bad file name in permforge", 0), 0u) << screen.row_text(3);
    EXPECT_EQ(screen.row_text(3).size(), 80u);
    EXPECT_NE(screen.row_text(4), "");
    EXPECT_EQ(screen.row_text(5), "");
    EXPECT_EQ(screen.row_text(6), "Hit any key to return to system");
    EXPECT_EQ(screen.cursor_row(), 7);
    EXPECT_EQ(names(), std::set<std::string>{});
}

TEST_F(PermforgeTerminal, ASignalDuringTheKeyWaitGivesTheTerminalBack) {
    auto program = start();
    ASSERT_TRUE(program->read_until("( ex: PERSO ) : "));
    program->type("\r");
    ASSERT_TRUE(program->read_until("Hit any key to return to system"));
    // The wait reads keys raw; the signal must not leave it so.
    ASSERT_TRUE(program->wait_for_raw_mode());
    program->send_signal(SIGTERM);
    ProcessResult result = program->wait();
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_TRUE(program->terminal_is_canonical_with_echo());
    test_support::VtScreen screen = screen_of(result.standard_output);
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(screen.foreground(), -1);
}

TEST_F(PermforgeTerminal, WithOutputRedirectedThePromptGoesToTheTerminal) {
    auto started = start_with_output_in_a_file();
    test_support::PtyProcess& program = *started;
    ASSERT_TRUE(program.read_until("( ex: PERSO ) : ")) << program.output();
    program.type("MYKEY\r");
    ProcessResult result = program.wait();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output.find('\x1b'), std::string::npos) << "plain text on the terminal too";
    EXPECT_EQ(screen_of(result.standard_output).row_text(1), k_prompt + "MYKEY");
    std::vector<std::string> expected{k_prompt + "MYKEY"};
    expected.insert(expected.end(), k_progress_rows.begin(), k_progress_rows.end());
    EXPECT_EQ(lines_of(test_support::read_file(path("screen.txt"))), expected);
}

// There the terminal edits the line itself and shows a cursor key as "^[[D":
// the key is dropped, never part of the name.
TEST_F(PermforgeTerminal, WithOutputRedirectedACursorKeyIsNoPartOfTheName) {
    auto started = start_with_output_in_a_file();
    test_support::PtyProcess& program = *started;
    ASSERT_TRUE(program.read_until("( ex: PERSO ) : ")) << program.output();
    program.type("MY\x1b[DKEY\x1b[H\r");
    EXPECT_EQ(program.wait().exit_status, 0);
    EXPECT_EQ(names(), (std::set<std::string>{"MYKEY.KEY", "screen.txt"}));
}

}  // namespace
