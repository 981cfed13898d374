#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int k_console_rows = 25;
inline constexpr int k_console_columns = 80;

// One character cell of the text screen: a code page 437 character and its
// colours from the 16-colour text palette.
struct ConsoleCell {
    std::uint8_t character = ' ';
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// The 80 x 25 text screen as the machine holds it: a character and colours
// per cell, the cursor and the current colour. It knows nothing of how it is
// shown. Writing past column 80 goes on at column 1 of the next row; going
// past row 25 scrolls the screen up by one row.
class ConsoleModel {
public:
    ConsoleModel();

    // Blanks every cell in the current colour; the cursor goes to row 1,
    // column 1.
    void clear();
    // Sets the colour of what is written next. "Illegal function call" for a
    // colour outside 0 to 15.
    void set_colour(int foreground, int background);
    // Rows and columns count from 1. "Illegal function call" outside the screen.
    void set_cursor(int row, int column);
    // Puts the characters at the cursor in the current colour, moving it on.
    // Every byte is a character: control bytes are shown as their glyphs.
    void write(std::string_view cp437);
    // Moves the cursor to column 1 of the next row, scrolling at the bottom.
    void line_end();

    const ConsoleCell& cell(int row, int column) const {
        return m_cells[static_cast<std::size_t>((row - 1) * k_console_columns + column - 1)];
    }
    // The characters of a row, trailing blanks dropped.
    std::string row_text(int row) const;

    int cursor_row() const { return m_row; }
    // A cursor that has just filled column 80 stays there until the next
    // character moves it to the next row, so an 80-character line followed by a
    // line end leaves no empty row.
    int cursor_column() const { return m_column > k_console_columns ? k_console_columns : m_column; }
    int foreground() const { return m_foreground; }
    int background() const { return m_background; }

    // The lowest row that holds a written character (0 when none does).
    int last_written_row() const { return m_last_written_row; }
    // How many rows have scrolled off the top since the model was made.
    std::uint64_t scrolled_rows() const { return m_scrolled_rows; }

private:
    void next_row();

    std::array<ConsoleCell, static_cast<std::size_t>(k_console_rows * k_console_columns)> m_cells{};
    int m_row = 1;
    int m_column = 1;  // 81 while a filled row waits for its next character
    std::uint8_t m_foreground = 7;
    std::uint8_t m_background = 0;
    int m_last_written_row = 0;
    std::uint64_t m_scrolled_rows = 0;
};

// How a character of the screen looks, as UTF-8: 0x82 is "é", 0x01 is "☺",
// 0x00 a blank. Never a control character, so it is safe to send anywhere.
std::string_view cp437_glyph(std::uint8_t character);

// The text of a row as the user reads it: its glyphs as UTF-8, trailing blanks
// dropped.
std::string row_glyphs(const ConsoleModel& screen, int row);

}  // namespace platform
