/*
 * Drives a console over the terminal backend and checks the result twice: as raw bytes sent, and
 * as the screen a terminal would show after them. RecordedTerminal feeds the console from one file
 * and catches its output in another, then replays that output through the VtScreen emulator. Since
 * the later checks lean on that emulator, the first test pins it down with sequences written by
 * hand. The console has to be finished or destroyed before its output is examined, because writes
 * are held back and only the changes are sent.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/console/console.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/vt_screen.h"

namespace {

using platform::Console;
using platform::LineEnd;
using test_support::VtScreen;

// A terminal console whose output goes to a file, read back through the
// terminal emulator; typed lines come from a file too.
class RecordedTerminal {
public:
    // The input has to be on disk before it is opened for reading. With the default empty input,
    // the first read_line() meets the end at once instead of blocking.
    explicit RecordedTerminal(std::string_view input = "") {
        test_support::write_file(m_directory.path() / "in", input);
        m_input = open((m_directory.path() / "in").c_str(), O_RDONLY | O_CLOEXEC);
        m_output = open((m_directory.path() / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        console = std::make_unique<Console>(platform::make_terminal_console_backend(m_input, m_output));
    }
    // The console goes first because its destruction can still send bytes, which needs the output
    // open and the directory in place. A test may have reset it already; a second reset of an
    // empty pointer does nothing.
    ~RecordedTerminal() {
        console.reset();
        close(m_input);
        close(m_output);
    }
    // Reads the file afresh by its path, not through the descriptor, so it also works after the
    // console is gone.
    std::string output() const { return test_support::read_file(m_directory.path() / "out"); }
    VtScreen screen() const {
        VtScreen vt;
        vt.feed(output());
        return vt;
    }

    std::unique_ptr<Console> console;

private:
    test_support::ScopedTempDir m_directory;
    int m_input = -1;
    int m_output = -1;
};

TEST(VtScreen, ReadsHandWrittenSequencesAsATerminalDoes) {
    // Five rows of ten columns, small enough for a few characters to reach the last column and the
    // bottom row.
    VtScreen vt(5, 10);
    vt.feed("\x1b[2;3Hab\x1b[31;102mc\x1b[0m\r\n\xc3\xa9\xe2\x96");
    // The block character is cut between the two feeds (E2 96, then 88), so the emulator must keep
    // a partial character. From column 9, x and y fill columns 9 and 10, and z wraps to row 5.
    vt.feed("\x88\x1b[1;1H\x1b[?25l\x1b[4;9Hxyz");
    EXPECT_EQ(vt.row_text(2), "  abc");
    EXPECT_EQ(vt.cell(2, 5).foreground, 1);
    EXPECT_EQ(vt.cell(2, 5).background, 10);
    EXPECT_EQ(vt.cell(2, 4).foreground, -1);
    EXPECT_EQ(vt.row_text(3), "é█");
    EXPECT_EQ(vt.row_text(4), "        xy");
    EXPECT_EQ(vt.row_text(5), "z") << "pending wrap at the last column, then the next row";
    EXPECT_FALSE(vt.cursor_visible());
    // The line feed moves row 4 up to row 3 and z up to row 4. The cursor stays on the bottom row,
    // so the erase that follows touches neither.
    vt.feed("\x1b[5;1H\n\x1b[2K");
    EXPECT_EQ(vt.row_text(3), "        xy") << "a line feed on the bottom row scrolls";
    vt.feed("\x1b[H\x1b[2J");
    EXPECT_EQ(vt.row_text(3), "");
    // With autowrap off, a lands in column 9, then b, c and d in turn overwrite column 10, leaving
    // "ad".
    vt.feed("\x1b[?7l\x1b[1;9Habcd\x1b[?7h");
    EXPECT_EQ(vt.row_text(1), "        ad") << "without autowrap the last column is written over";
    EXPECT_EQ(vt.row_text(2), "");
}

TEST(TerminalConsole, ShowsTheScreenWithItsColoursAndCursor) {
    RecordedTerminal terminal;
    Console& console = *terminal.console;
    console.clear_screen();
    console.set_colour(7, 0);
    console.write_text("Heading :", LineEnd::none);
    console.set_colour(10, 0);
    console.write_text(" 42 %", LineEnd::line_end);
    console.set_colour(7, 0);
    // The literal is split after \x82 because the c of "cryptage" is a hex digit and would be
    // taken into the escape.
    console.write_text("d\x82" "cryptage \x01", LineEnd::line_end);
    // Leaves a colour other than the default in force, so the -1 expected below can come only from
    // a reset at the end.
    console.set_colour(10, 0);
    console.finish();
    VtScreen vt = terminal.screen();
    EXPECT_EQ(vt.row_text(1), "Heading : 42 %");
    EXPECT_EQ(vt.row_text(2), "décryptage ☺");
    EXPECT_EQ(vt.cell(1, 1).foreground, 7);
    EXPECT_EQ(vt.cell(1, 1).background, 0);
    // "Heading :" fills columns 1 to 9 and " 42 %" columns 10 to 14, so column 12 holds the 2,
    // written in colour 10.
    EXPECT_EQ(vt.cell(1, 12).foreground, 10);
    EXPECT_EQ(vt.cell(1, 12).background, 0);
    EXPECT_EQ(vt.cursor_row(), 3);
    EXPECT_EQ(vt.cursor_column(), 1);
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_EQ(vt.foreground(), -1) << "colours are reset at the end";
    EXPECT_EQ(vt.background(), -1);
}

TEST(TerminalConsole, MapsTheSixteenTextColoursToTheirAnsiColours) {
    // DOS: black, blue, green, cyan, red, magenta, brown, light grey, then the
    // bright forms. ANSI: black, red, green, yellow, blue, magenta, cyan, white.
    constexpr int ansi_of_dos[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    RecordedTerminal terminal;
    Console& console = *terminal.console;
    console.clear_screen();
    for (int colour = 0; colour < 16; ++colour) {
        // Pairing each colour with its opposite runs all sixteen through both foreground and
        // background. Colour 1, for instance, expects foreground 4 and background 11, the entry
        // for 14.
        console.set_colour(colour, 15 - colour);
        console.write_text("#", LineEnd::none);
    }
    console.finish();
    VtScreen vt = terminal.screen();
    for (int colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE(colour);
        EXPECT_EQ(vt.cell(1, colour + 1).foreground, ansi_of_dos[colour]);
        EXPECT_EQ(vt.cell(1, colour + 1).background, ansi_of_dos[15 - colour]);
    }
}

TEST(TerminalConsole, SendsOnlyWhatChanged) {
    RecordedTerminal terminal;
    Console& console = *terminal.console;
    console.clear_screen();
    // Sent one by one, these writes of 17 characters would come to 1.7 million bytes of text
    // alone.
    for (int i = 0; i < 100'000; ++i) {
        console.set_cursor(3, 1);
        console.write_text("Anti-bugger : 7 %", LineEnd::line_end);
    }
    console.finish();
    // One screen's worth of cells (2,000 cells with their colour changes)
    // and a few cursor moves, not a line per write.
    EXPECT_LT(terminal.output().size(), 8'000u);
    EXPECT_EQ(terminal.screen().row_text(3), "Anti-bugger : 7 %");
}

TEST(TerminalConsole, ControlBytesAreShownAsGlyphsAndNeverReachTheTerminal) {
    RecordedTerminal terminal;
    // The "[2J" must stay as plain text: if the escape byte got through, the emulator would clear
    // the screen and the row would not match.
    terminal.console->write_text("x\x1b[2J\x07\x0d", LineEnd::none);
    terminal.console->finish();
    EXPECT_EQ(terminal.screen().row_text(1), "x←[2J•♪");
    std::string output = terminal.output();
    EXPECT_EQ(output.find('\x07'), std::string::npos);
    EXPECT_EQ(output.find('\r'), std::string::npos);
}

TEST(TerminalConsole, ScrollingShowsTheScrolledScreen) {
    RecordedTerminal terminal;
    Console& console = *terminal.console;
    for (int row = 1; row <= 30; ++row) {
        console.write_text("line " + std::to_string(row), LineEnd::line_end);
    }
    console.finish();
    VtScreen vt = terminal.screen();
    EXPECT_EQ(vt.row_text(1), "line 7");
    EXPECT_EQ(vt.row_text(24), "line 30");
    EXPECT_EQ(vt.row_text(25), "");
    EXPECT_EQ(vt.cursor_row(), 25);
}

TEST(TerminalConsole, ALineFromAPipeIsEchoedInTheCurrentColour) {
    RecordedTerminal terminal("MYKEY\n");
    Console& console = *terminal.console;
    console.clear_screen();
    console.set_colour(7, 0);
    console.write_text("Name : ", LineEnd::none);
    console.set_colour(10, 0);
    // A file echoes nothing by itself, so the console has to draw the line it read. "Name : "
    // takes seven columns, which puts the M in column 8, in colour 10.
    EXPECT_EQ(console.read_line(), "MYKEY");
    EXPECT_FALSE(console.is_interactive());
    console.finish();
    VtScreen vt = terminal.screen();
    EXPECT_EQ(vt.row_text(1), "Name : MYKEY");
    EXPECT_EQ(vt.cell(1, 8).foreground, 10);
    EXPECT_EQ(vt.cell(1, 6).foreground, 7);
    EXPECT_EQ(vt.cursor_row(), 2);
}

TEST(TerminalConsole, GivesTheTerminalBackWhenDestroyedUnfinished) {
    RecordedTerminal terminal;
    terminal.console->set_colour(12, 1);
    terminal.console->write_text(std::string(100, 'x'), LineEnd::none);
    terminal.console->read_line();  // shows the cursor and sets the colour
    // No finish() was called, so destroying the console must itself show the cursor and reset the
    // colours.
    terminal.console.reset();
    VtScreen vt = terminal.screen();
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_EQ(vt.foreground(), -1);
    EXPECT_EQ(vt.background(), -1);
}

}  // namespace
