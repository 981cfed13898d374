/*
 * Checks the text screen that is kept in memory: 25 rows of 80 cells, counted from 1, each cell
 * with a character and two colours. Writing moves the cursor, wraps at column 80 and scrolls at
 * row 25, and the tests follow the cursor, the cells and the count of scrolled rows through these
 * steps. The last tests turn the stored bytes into UTF-8 glyphs of code page 437.
 */
#include "platform/console/console_model.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/dos_error.h"

namespace {

using platform::ConsoleModel;

TEST(ConsoleModel, WritesAtTheCursorInTheCurrentColour) {
    ConsoleModel screen;
    screen.set_cursor(3, 5);
    screen.set_colour(10, 1);
    screen.write("AB");
    // row_text fills the cells before the text with blanks and leaves out those after it.
    EXPECT_EQ(screen.row_text(3), "    AB");
    EXPECT_EQ(screen.cell(3, 5).character, 'A');
    EXPECT_EQ(screen.cell(3, 6).foreground, 10);
    EXPECT_EQ(screen.cell(3, 6).background, 1);
    EXPECT_EQ(screen.cell(3, 7).foreground, 7) << "cells not written keep the start colour";
    EXPECT_EQ(screen.cursor_row(), 3);
    EXPECT_EQ(screen.cursor_column(), 7);
    EXPECT_EQ(screen.last_written_row(), 3);
}

TEST(ConsoleModel, LineEndGoesToColumnOneOfTheNextRow) {
    ConsoleModel screen;
    screen.write("abc");
    screen.line_end();
    screen.write("d");
    EXPECT_EQ(screen.row_text(1), "abc");
    EXPECT_EQ(screen.row_text(2), "d");
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 2);
}

// x and y take columns 79 and 80, z goes to column 1 of row 2, and the cursor ends at column 2.
TEST(ConsoleModel, WritingPastColumnEightyWraps) {
    ConsoleModel screen;
    screen.set_cursor(1, 79);
    screen.write("xyz");
    EXPECT_EQ(screen.cell(1, 79).character, 'x');
    EXPECT_EQ(screen.cell(1, 80).character, 'y');
    EXPECT_EQ(screen.row_text(2), "z");
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 2);
}

TEST(ConsoleModel, AFullRowThenALineEndLeavesNoEmptyRow) {
    ConsoleModel screen;
    screen.write(std::string(80, 'w'));
    // After the 80th character the cursor waits at column 80 and the wrap is put off until the
    // next character. The line end therefore leads to row 2; an immediate wrap would have made it
    // row 3.
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), 80);
    screen.line_end();
    screen.write("next");
    EXPECT_EQ(screen.row_text(2), "next");
}

TEST(ConsoleModel, GoingPastRowTwentyFiveScrolls) {
    ConsoleModel screen;
    // The first 24 line ends move the cursor down; the last one finds it on row 25 and scrolls.
    for (int row = 1; row <= 25; ++row) {
        screen.write("row " + std::to_string(row));
        screen.line_end();
    }
    // The 25th line end scrolled: row 1 is gone, the bottom row is blank.
    EXPECT_EQ(screen.scrolled_rows(), 1u);
    EXPECT_EQ(screen.row_text(1), "row 2");
    EXPECT_EQ(screen.row_text(24), "row 25");
    EXPECT_EQ(screen.row_text(25), "");
    EXPECT_EQ(screen.cursor_row(), 25);
    EXPECT_EQ(screen.cursor_column(), 1);
    // The last written row moves up with its text, from 25 to 24.
    EXPECT_EQ(screen.last_written_row(), 24);
    screen.set_cursor(25, 80);
    screen.write("ab");  // wraps off the bottom row
    // "a" fills the last cell without scrolling; "b" forces the wrap, which takes "a" up to row
    // 24.
    EXPECT_EQ(screen.scrolled_rows(), 2u);
    EXPECT_EQ(screen.cell(24, 80).character, 'a');
    EXPECT_EQ(screen.row_text(25), "b");
}

TEST(ConsoleModel, ClearBlanksInTheCurrentColourAndHomesTheCursor) {
    ConsoleModel screen;
    screen.write("text");
    screen.set_colour(14, 4);
    screen.clear();
    EXPECT_EQ(screen.row_text(1), "");
    // The two opposite corners stand for the whole screen, blanked in 14 on 4.
    EXPECT_EQ(screen.cell(25, 80).background, 4);
    EXPECT_EQ(screen.cell(1, 1).foreground, 14);
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), 1);
    // 0 means that nothing has been written since the clear.
    EXPECT_EQ(screen.last_written_row(), 0);
}

TEST(ConsoleModel, RefusesPlacesAndColoursOffTheScreen) {
    struct Case {
        int row, column;
    };
    // Each place lies just one step outside rows 1 to 25 or columns 1 to 80.
    for (Case c : {Case{0, 1}, Case{26, 1}, Case{1, 0}, Case{1, 81}}) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        ConsoleModel screen;
        try {
            screen.set_cursor(c.row, c.column);
            // Reached if set_cursor did not throw; FAIL also leaves the test at once.
            FAIL() << "accepted";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), "Illegal function call");
        }
    }
    ConsoleModel screen;
    EXPECT_THROW(screen.set_colour(16, 0), platform::DosError);
    EXPECT_THROW(screen.set_colour(7, -1), platform::DosError);
    // 15 is the highest value for both colours, the background included.
    EXPECT_NO_THROW(screen.set_colour(15, 15));
}

TEST(ConsoleModel, GlyphsAreTheCodePage437Characters) {
    struct Case {
        unsigned char character;
        std::string_view glyph;
    };
    const Case cases[] = {
        {'A', "A"},   {' ', " "},        {0x82, "é"},       {0x85, "à"},  {0xDB, "█"},
        {0xC4, "─"},  {0x00, " "},       {0x01, "☺"},       {0x09, "○"},  {0x1B, "←"},
        {0x7F, "⌂"},  {0xE1, "ß"},       {0xFF, "\u00A0"},
    };
    for (const Case& c : cases) {
        // Shown as a number, since many of these bytes cannot be printed.
        SCOPED_TRACE(static_cast<int>(c.character));
        EXPECT_EQ(platform::cp437_glyph(c.character), c.glyph);
    }
}

TEST(ConsoleModel, RowGlyphsShowControlBytesAsGlyphsNeverAsControls) {
    ConsoleModel screen;
    // Escape and tab take one cell each and come out as ← and ○; the closing blank is dropped.
    screen.write("d\x82j\x1b[31m\t ");
    EXPECT_EQ(platform::row_glyphs(screen, 1), "déj←[31m○");
}

}  // namespace
