/*
 * Checks the console used when there is no full-screen terminal: text is collected on a screen in
 * memory and written as plain rows when finish() is called. Input comes from a file, one line per
 * read. If a prompt stream is given, it gets the new text before each read, so that a user sees
 * the question. The last test lets prompts and output share one descriptor, where rows already
 * shown must not be written twice.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/console/console.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using platform::Console;
using platform::LineEnd;

// A plain console reading `input` and writing to files in a temporary directory.
class PlainConsole {
public:
    // The prompt file is created in either case, so a test can check that it stayed empty; without
    // a prompt the backend gets -1 in place of its descriptor.
    explicit PlainConsole(std::string_view input, bool with_prompt) {
        test_support::write_file(m_directory.path() / "in", input);
        m_input = open((m_directory.path() / "in").c_str(), O_RDONLY | O_CLOEXEC);
        m_output = open((m_directory.path() / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        m_prompt = open((m_directory.path() / "prompt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        console = std::make_unique<Console>(
            platform::make_plain_console_backend(m_input, m_output, with_prompt ? m_prompt : -1));
    }
    ~PlainConsole() {
        close(m_input);
        close(m_output);
        close(m_prompt);
    }
    // Reads the file afresh on each call, so a test can look at the output before and after
    // finish().
    std::string output() const { return test_support::read_file(m_directory.path() / "out"); }
    std::string prompt() const { return test_support::read_file(m_directory.path() / "prompt"); }

    std::unique_ptr<Console> console;

private:
    test_support::ScopedTempDir m_directory;
    int m_input = -1;
    int m_output = -1;
    int m_prompt = -1;
};

// Rows written over again reach the output in their last state. The typed answer becomes part of
// its row, although the input is a file and nothing echoes it.
TEST(PlainConsole, WritesNothingUntilTheEndThenThePlainRows) {
    PlainConsole plain("MYKEY\n", false);
    Console& console = *plain.console;
    console.clear_screen();
    console.set_colour(7, 0);
    console.write_text("Name : ", LineEnd::none);
    console.set_colour(10, 0);
    EXPECT_EQ(console.read_line(), "MYKEY");
    // Row 2 is written 101 times, from 0 % to 100 %, and one line of it is left at the end. The
    // text does not get shorter from one round to the next, so no old characters remain behind it.
    for (int i = 0; i <= 100; ++i) {
        console.set_cursor(2, 1);
        console.set_colour(7, 0);
        console.write_text("Progress", LineEnd::none);
        console.set_colour(10, 0);
        console.write_text(" " + std::to_string(i) + " %", LineEnd::line_end);
    }
    // Skips row 3, which comes out as the empty line in the output.
    console.set_cursor(4, 1);
    // The literal is split after \x82 because the "e" that follows is a hexadecimal digit and
    // would be read as part of the escape.
    console.write_text("d\x82tect\x82" "e\x1b[31m", LineEnd::line_end);
    EXPECT_EQ(plain.output(), "");
    console.finish();
    EXPECT_EQ(plain.output(), "Name : MYKEY\nProgress 100 %\n\ndétectée←[31m\n");
    EXPECT_FALSE(console.is_interactive());
    EXPECT_EQ(plain.prompt(), "") << "no prompt stream asked for";
}

// The reply "A,B" comes back whole, comma included, and shows in the final output but not on the
// prompt stream.
TEST(PlainConsole, APromptStreamGetsWhatStandsBeforeEachRead) {
    PlainConsole plain("A,B\nMYKEY\n", true);
    Console& console = *plain.console;
    console.write_text("Name : ", LineEnd::none);
    EXPECT_EQ(console.read_line(), "A,B");
    EXPECT_EQ(plain.prompt(), "Name : ") << "the prompt keeps its closing blank";
    console.write_text("Redo from start", LineEnd::line_end);
    EXPECT_EQ(console.read_line(), "MYKEY");
    // The stream goes on from where the last read left it: the first prompt is not repeated, and
    // the new row comes with its line end.
    EXPECT_EQ(plain.prompt(), "Name : Redo from start\n") << "the echo is the terminal's, not ours";
    console.finish();
    EXPECT_EQ(plain.output(), "Name : A,B\nRedo from start\nMYKEY\n");
}

// A terminal's own line editing delivers the answer as a line: its first
// character answers, the question goes to the prompt stream like a prompt.
TEST(PlainConsole, AnAnswerIsTheFirstCharacterOfTheNextLine) {
    // Each answer uses up a whole line: "yes please" gives "y" and its rest is dropped, so the
    // next answer is the "n" of "no".
    PlainConsole plain("PERSO\nyes please\nno\n", true);
    Console& console = *plain.console;
    EXPECT_FALSE(console.can_ask()) << "a file is no terminal";
    console.write_text("Name : ", LineEnd::none);
    EXPECT_EQ(console.read_line(), "PERSO");
    console.write_text("Sure? ", LineEnd::none);
    EXPECT_EQ(console.read_answer(), "y");
    EXPECT_EQ(plain.prompt(), "Name : Sure? ");
    console.write_text("Again? ", LineEnd::none);
    EXPECT_EQ(console.read_answer(), "n");
    EXPECT_EQ(console.read_answer(), std::nullopt) << "the input has ended";
    console.finish();
    // Just the character taken as the answer is shown, not the line it came from.
    EXPECT_EQ(plain.output(), "Name : PERSO\nSure? y\nAgain? n\n");
}

TEST(PlainConsole, InputThatEndsGivesNothing) {
    PlainConsole plain("", false);
    // The end of the input gives std::nullopt, not an empty string.
    EXPECT_EQ(plain.console->read_line(), std::nullopt);
}

// A terminal that takes no escapes gets the prompts on the output itself,
// where it echoes the typing: the end writes only the rows it has not shown
// as they stand, from the first one written over (here the question).
TEST(PlainConsole, APromptOnTheOutputItselfIsNotWrittenAgainAtTheEnd) {
    // Set up by hand, because PlainConsole keeps output and prompt in separate files.
    test_support::ScopedTempDir directory;
    test_support::write_file(directory.path() / "in", "MYKEY\ny\n");
    const int input = open((directory.path() / "in").c_str(), O_RDONLY | O_CLOEXEC);
    const int output = open((directory.path() / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    {
        // The output descriptor is passed twice, as output and as prompt stream.
        Console console(platform::make_plain_console_backend(input, output, output));
        console.write_text("Name : ", LineEnd::none);
        EXPECT_EQ(console.read_line(), "MYKEY");
        console.write_text("Replace? ", LineEnd::none);
        EXPECT_EQ(console.read_line(), "y");
        // The two prompts stand side by side: a file does not echo the typing, whose line ends
        // would separate them on a terminal.
        EXPECT_EQ(test_support::read_file(directory.path() / "out"), "Name : Replace? ");
        // Goes back to the row of the question, which has been shown already. The new text is
        // longer than "Replace? y" and covers it, so this row has to be written again, while row 1
        // is left out; the closing blanks are dropped.
        console.set_cursor(2, 1);
        console.write_text("Progress 100 %  ", LineEnd::line_end);
        console.write_text("Done", LineEnd::line_end);
        console.finish();
    }
    EXPECT_EQ(test_support::read_file(directory.path() / "out"), "Name : Replace? Progress 100 %\nDone\n");
    // Closed after the inner block has ended, when the console that uses them is gone.
    close(input);
    close(output);
}

}  // namespace
