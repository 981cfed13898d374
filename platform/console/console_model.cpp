/*
 * Keeps the text screen as one array of cells, row after row, with a cursor and a current colour
 * that each written character takes on. Writing and line ends both move down through next_row(),
 * the one place that scrolls. The wrap at the right edge is put off until another character comes,
 * so the column may stand at 81 between calls. The reading functions at the end turn cells into
 * row text and then into UTF-8 glyphs.
 */
#include "platform/console/console_model.h"

#include <algorithm>
#include <string>

#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace platform {

ConsoleModel::ConsoleModel() {
    m_cells.fill(ConsoleCell{});
}

void ConsoleModel::clear() {
    m_cells.fill(ConsoleCell{' ', m_foreground, m_background});
    m_row = 1;
    m_column = 1;
    // The colour and the count of scrolled rows outlast a clear.
    m_last_written_row = 0;
}

void ConsoleModel::set_colour(int foreground, int background) {
    // Checked before the narrowing to a byte, which would turn 256 into 0; a bad value leaves both
    // colours as they were.
    if (foreground < 0 || foreground > 15 || background < 0 || background > 15) {
        throw DosError(messages::k_illegal_function_call, "setting the text colour",
                       "foreground " + std::to_string(foreground) + ", background " +
                           std::to_string(background) + " (0 to 15 each)");
    }
    m_foreground = static_cast<std::uint8_t>(foreground);
    m_background = static_cast<std::uint8_t>(background);
}

void ConsoleModel::set_cursor(int row, int column) {
    if (row < 1 || row > k_console_rows || column < 1 || column > k_console_columns) {
        throw DosError(messages::k_illegal_function_call, "setting the cursor",
                       "row " + std::to_string(row) + ", column " + std::to_string(column) +
                           " (the screen has 25 rows of 80 columns)");
    }
    m_row = row;
    m_column = column;
}

void ConsoleModel::write(std::string_view cp437) {
    for (char character : cp437) {
        if (m_column > k_console_columns) {
            next_row();
        }
        // Row 2, column 1 is cell 80; row 25, column 80 is cell 1999, the last.
        auto index = static_cast<std::size_t>((m_row - 1) * k_console_columns + m_column - 1);
        m_cells[index] = ConsoleCell{static_cast<std::uint8_t>(character), m_foreground, m_background};
        // A written space counts too, though it looks like an untouched cell.
        m_last_written_row = std::max(m_last_written_row, m_row);
        ++m_column;
    }
}

void ConsoleModel::line_end() {
    next_row();
}

void ConsoleModel::next_row() {
    m_column = 1;
    if (m_row < k_console_rows) {
        ++m_row;
        return;
    }
    // The bottom row is full: everything moves up one row and the new bottom
    // row is blank in the current colour.
    std::copy(m_cells.begin() + k_console_columns, m_cells.end(), m_cells.begin());
    std::fill(m_cells.end() - k_console_columns, m_cells.end(), ConsoleCell{' ', m_foreground, m_background});
    // The written rows moved up as well: text last on row 25 is now on row 24. An empty screen
    // stays at 0.
    m_last_written_row = std::max(0, m_last_written_row - 1);
    // Added to a screen row, this gives a row number that stays with the text as it scrolls.
    ++m_scrolled_rows;
}

std::string ConsoleModel::row_text(int row) const {
    std::string text;
    text.reserve(k_console_columns);
    for (int column = 1; column <= k_console_columns; ++column) {
        text.push_back(static_cast<char>(cell(row, column).character));
    }
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

namespace {

std::array<std::string, 256> build_glyphs() {
    std::array<std::string, 256> glyphs;
    for (int character = 0; character < 256; ++character) {
        append_utf8(glyphs[character], cp437_glyph_code_point(static_cast<std::uint8_t>(character)));
    }
    return glyphs;
}

}  // namespace

std::string_view cp437_glyph(std::uint8_t character) {
    // Built on the first call and kept until the program ends, so the returned views stay valid.
    static const std::array<std::string, 256> glyphs = build_glyphs();
    return glyphs[character];
}

std::string row_glyphs(const ConsoleModel& screen, int row) {
    std::string text;
    for (char character : screen.row_text(row)) {
        // The cast keeps characters from 0x80 up from becoming negative where char is signed.
        text += cp437_glyph(static_cast<std::uint8_t>(character));
    }
    return text;
}

}  // namespace platform
