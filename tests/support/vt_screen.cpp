/*
 * Plays a terminal's output into a grid of cells that can be read back. feed runs a state machine
 * one byte at a time; its state, a half-read UTF-8 character and the collected parameters live in
 * members, so the input may be cut anywhere between two calls. Finished characters are printed at
 * the cursor, and finished sequences move it, erase cells, change colours or swap between two
 * screen buffers. Positions are zero-based inside and one-based for the functions that read the
 * screen.
 */
#include "tests/support/vt_screen.h"

#include <algorithm>
#include <charconv>

namespace test_support {

VtScreen::VtScreen(int rows, int columns)
    : m_rows(rows),
      m_columns(columns),
      m_cells(static_cast<std::size_t>(rows * columns)),
      m_other_cells(static_cast<std::size_t>(rows * columns)) {}

// Row and column count from 1: on an 80-column screen, (2, 1) is index 80. A position outside the
// whole buffer makes at() throw.
const VtCell& VtScreen::cell(int row, int column) const {
    return m_cells.at(static_cast<std::size_t>((row - 1) * m_columns + column - 1));
}

std::string VtScreen::row_text(int row) const {
    std::u32string text;
    for (int column = 1; column <= m_columns; ++column) {
        text.push_back(cell(row, column).character);
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(U' ') + 1);
    std::string utf8;
    for (char32_t c : text) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

void VtScreen::feed(std::string_view bytes) {
    for (char byte : bytes) {
        auto value = static_cast<unsigned char>(byte);
        switch (m_state) {
        case State::ground:
            // Each continuation byte adds six bits: E2 82 AC starts with 0x02, grows to 0x82 and
            // ends as 0x20AC, the euro sign.
            if (m_continuation_bytes > 0) {
                if ((value & 0xC0) == 0x80) {
                    m_code_point = (m_code_point << 6) | (value & 0x3F);
                    if (--m_continuation_bytes == 0) {
                        print(m_code_point);
                    }
                    continue;
                }
                // A character cut short shows as one replacement character. The byte that broke it
                // is not lost: it goes on to the tests below as the start of something new.
                m_continuation_bytes = 0;
                print(U'\uFFFD');
            }
            if (value == 0x1B) {
                m_state = State::escape;
            } else if (value < 0x20 || value == 0x7F) {
                run_control(byte);
            } else if (value < 0x80) {
                print(value);
            } else if ((value & 0xE0) == 0xC0) {
                m_code_point = value & 0x1F;
                m_continuation_bytes = 1;
            } else if ((value & 0xF0) == 0xE0) {
                m_code_point = value & 0x0F;
                m_continuation_bytes = 2;
            } else if ((value & 0xF8) == 0xF0) {
                m_code_point = value & 0x07;
                m_continuation_bytes = 3;
            } else {
                // A continuation byte with no lead byte before it, or a value from 0xF8 up, which
                // starts no character here.
                print(U'\uFFFD');
            }
            break;
        case State::escape:
            if (byte == '[') {
                m_parameters.clear();
                m_state = State::csi;
            } else if (byte == ']') {
                m_state = State::osc;
            } else if (byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
                m_state = State::string;
            } else if (value >= 0x20 && value <= 0x2F) {
                // Sequences such as ESC ( B, which choose a character set, are swallowed up to
                // their final byte and have no effect.
                m_state = State::escape_intermediate;
            } else {
                run_escape(byte);
                m_state = State::ground;
            }
            break;
        case State::escape_intermediate:
            if (value >= 0x30) {
                m_state = State::ground;
            }
            break;
        case State::csi:
            if (value == 0x1B) {
                m_state = State::escape;  // ESC cancels a sequence and starts another
            } else if (value >= 0x40 && value <= 0x7E) {
                run_csi(byte);
                m_state = State::ground;
            } else if (value < 0x20) {
                // A control character inside a sequence acts at once, and the sequence then goes
                // on collecting.
                run_control(byte);
            } else {
                m_parameters.push_back(byte);
            }
            break;
        // The text of these strings is dropped. BEL ends one, and so does ESC followed by a
        // backslash, which takes a state of its own because the two bytes may arrive in separate
        // calls.
        case State::osc:
        case State::string:
            if (value == 0x07) {
                m_state = State::ground;
            } else if (value == 0x1B) {
                m_state = m_state == State::osc ? State::osc_escape : State::string_escape;
            }
            break;
        case State::osc_escape:
        case State::string_escape:
            // An ESC not followed by a backslash does not end the string; both bytes are dropped
            // and the string goes on.
            m_state = byte == '\\' ? State::ground : (m_state == State::osc_escape ? State::osc : State::string);
            break;
        }
    }
}

// Wrapping is put off until the next character. With 80 columns, the 80th character leaves the
// cursor on the last column with the wrap pending, and only the 81st moves to the next row. A full
// line followed by CR LF thus advances one row and not two.
void VtScreen::print(char32_t character) {
    if (m_wrap_pending) {
        m_wrap_pending = false;
        m_column = 0;
        line_feed();
    }
    VtCell& target = m_cells[static_cast<std::size_t>(m_row * m_columns + m_column)];
    target = VtCell{character, m_foreground, m_background};
    if (m_column == m_columns - 1) {
        // Without autowrap the last column is written over and over.
        m_wrap_pending = m_autowrap;
    } else {
        ++m_column;
    }
}

// Moves down without touching the column; on the last row the contents move up instead and the
// cursor stays.
void VtScreen::line_feed() {
    if (m_row == m_rows - 1) {
        scroll_up();
    } else {
        ++m_row;
    }
}

// The top row is lost. Copying forwards is right for this overlap because the destination starts
// before the source. The new bottom row takes the current background colour.
void VtScreen::scroll_up() {
    std::copy(m_cells.begin() + m_columns, m_cells.end(), m_cells.begin());
    std::fill(m_cells.end() - m_columns, m_cells.end(), VtCell{U' ', -1, m_background});
}

void VtScreen::run_control(char byte) {
    switch (byte) {
    case '\r':
        m_column = 0;
        m_wrap_pending = false;
        break;
    case '\n':
    case '\v':
    case '\f':
        m_wrap_pending = false;
        line_feed();
        break;
    case '\b':
        m_wrap_pending = false;
        m_column = std::max(0, m_column - 1);
        break;
    case '\t':
        // Tab stops are every eight columns: from column 3 to 8, from 8 to 16, and no further than
        // the last column.
        m_column = std::min(m_columns - 1, (m_column / 8 + 1) * 8);
        break;
    default:
        break;  // BEL and the rest show nothing
    }
}

void VtScreen::run_escape(char final_byte) {
    switch (final_byte) {
    case '7':
        m_saved_row = m_row;
        m_saved_column = m_column;
        break;
    case '8':
        m_row = m_saved_row;
        m_column = m_saved_column;
        m_wrap_pending = false;
        break;
    case 'D':
        line_feed();
        break;
    case 'E':
        m_column = 0;
        line_feed();
        break;
    case 'M':
        m_row = std::max(0, m_row - 1);
        break;
    // A full reset: both buffers, the colours, the modes and the cursor start afresh, and only the
    // size is kept.
    case 'c':
        *this = VtScreen(m_rows, m_columns);
        break;
    default:
        break;
    }
}

// Finds the parameter by position after dropping a leading marker: for "?25;7", index 0 gives 25
// and index 1 gives 7. A parameter that is missing, empty, unreadable or 0 gives the fallback, so
// "CSI 0 A" moves up one row just as "CSI A" does.
int VtScreen::parameter(std::size_t index, int fallback) const {
    std::string_view text = m_parameters;
    if (!text.empty() && (text.front() == '?' || text.front() == '>' || text.front() == '=')) {
        text.remove_prefix(1);
    }
    for (std::size_t skipped = 0; skipped < index; ++skipped) {
        std::size_t separator = text.find_first_of(";:");
        if (separator == std::string_view::npos) {
            return fallback;
        }
        text.remove_prefix(separator + 1);
    }
    text = text.substr(0, text.find_first_of(";:"));
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || value == 0) {
        return fallback;
    }
    return value;
}

// Clears in reading order, both ends included and zero-based. From (2, 5) to (4, 3) it clears row
// 2 from column 5 on, all of row 3, and columns 0 to 3 of row 4. Callers keep the bounds on the
// screen, as nothing is checked here.
void VtScreen::erase(int from_row, int from_column, int to_row, int to_column) {
    for (int row = from_row; row <= to_row; ++row) {
        int first = row == from_row ? from_column : 0;
        int last = row == to_row ? to_column : m_columns - 1;
        for (int column = first; column <= last; ++column) {
            m_cells[static_cast<std::size_t>(row * m_columns + column)] = VtCell{U' ', -1, m_background};
        }
    }
}

void VtScreen::switch_screen(bool alternate) {
    // A repeated request must do nothing, since a second swap would bring back the wrong buffer.
    if (alternate == m_alternate) {
        return;
    }
    std::swap(m_cells, m_other_cells);
    m_alternate = alternate;
    // The alternate screen starts blank at each entry, while the main screen's cells wait in
    // m_other_cells and come back unchanged.
    if (alternate) {
        std::fill(m_cells.begin(), m_cells.end(), VtCell{});
    }
}

void VtScreen::run_csi(char final_byte) {
    bool private_mode = !m_parameters.empty() && m_parameters.front() == '?';
    if (!m_parameters.empty() && (m_parameters.front() == '>' || m_parameters.front() == '=')) {
        return;  // device queries and settings this screen does not have
    }
    // Cases below may push the cursor off the screen first and then call this, which print relies
    // on, as it indexes the cells unchecked. A cursor move also cancels a pending wrap.
    auto clamp_cursor = [this] {
        m_row = std::clamp(m_row, 0, m_rows - 1);
        m_column = std::clamp(m_column, 0, m_columns - 1);
        m_wrap_pending = false;
    };
    switch (final_byte) {
    case 'A':
        m_row -= parameter(0, 1);
        clamp_cursor();
        break;
    case 'B':
        m_row += parameter(0, 1);
        clamp_cursor();
        break;
    case 'C':
        m_column += parameter(0, 1);
        clamp_cursor();
        break;
    case 'D':
        m_column -= parameter(0, 1);
        clamp_cursor();
        break;
    case 'E':
        m_row += parameter(0, 1);
        m_column = 0;
        clamp_cursor();
        break;
    case 'F':
        m_row -= parameter(0, 1);
        m_column = 0;
        clamp_cursor();
        break;
    case 'G':
    case '`':
        // Parameters count from 1, so a missing one gives column 0 inside.
        m_column = parameter(0, 1) - 1;
        clamp_cursor();
        break;
    case 'd':
        m_row = parameter(0, 1) - 1;
        clamp_cursor();
        break;
    case 'H':
    case 'f':
        m_row = parameter(0, 1) - 1;
        m_column = parameter(1, 1) - 1;
        clamp_cursor();
        break;
    case 'J':
        // The fallback 0 makes a missing parameter mean from the cursor to the end. Erasing leaves
        // the cursor where it is.
        switch (parameter(0, 0)) {
        case 0:
            erase(m_row, m_column, m_rows - 1, m_columns - 1);
            break;
        case 1:
            erase(0, 0, m_row, m_column);
            break;
        default:
            erase(0, 0, m_rows - 1, m_columns - 1);
            break;
        }
        break;
    case 'K':
        switch (parameter(0, 0)) {
        case 0:
            erase(m_row, m_column, m_row, m_columns - 1);
            break;
        case 1:
            erase(m_row, 0, m_row, m_column);
            break;
        default:
            erase(m_row, 0, m_row, m_columns - 1);
            break;
        }
        break;
    case 'm':
        // With a '?' marker the same final byte is no colour setting, so the colours must stay as
        // they are.
        if (!private_mode) {
            run_sgr();
        }
        break;
    case 's':
        m_saved_row = m_row;
        m_saved_column = m_column;
        break;
    case 'u':
        m_row = m_saved_row;
        m_column = m_saved_column;
        clamp_cursor();
        break;
    case 'h':
    case 'l':
        if (private_mode) {
            bool set = final_byte == 'h';
            // One sequence may set several modes: "?25;7h" shows the cursor and turns on autowrap.
            // The fallback -1 ends the loop after the last parameter, and an empty or zero one
            // ends it too.
            for (std::size_t index = 0;; ++index) {
                int mode = parameter(index, -1);
                if (mode == -1) {
                    break;
                }
                if (mode == 25) {
                    m_cursor_visible = set;
                } else if (mode == 7) {
                    m_autowrap = set;
                    m_wrap_pending = false;
                } else if (mode == 1049 || mode == 1047 || mode == 47) {
                    // Mode 1049 also keeps the cursor, saving it before entry and restoring it
                    // after leaving. It shares the saved position with ESC 7 and CSI s, so either
                    // of those overwrites it.
                    if (mode == 1049 && set) {
                        m_saved_row = m_row;
                        m_saved_column = m_column;
                    }
                    switch_screen(set);
                    if (mode == 1049 && !set) {
                        m_row = m_saved_row;
                        m_column = m_saved_column;
                        clamp_cursor();
                    }
                }
            }
        }
        break;
    default:
        break;
    }
}

// Colours are kept as 0 to 15, with -1 for the default and -2 for one from the extended forms,
// whose exact value is not stored. Other attributes are ignored: "1;31" only sets the foreground
// to 1.
void VtScreen::run_sgr() {
    std::vector<int> values;
    std::string_view text = m_parameters;
    for (;;) {
        std::size_t separator = text.find_first_of(";:");
        std::string_view piece = text.substr(0, separator);
        int value = 0;
        // An empty piece leaves the value at 0, so a bare "CSI m" resets the colours.
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        values.push_back(value);
        if (separator == std::string_view::npos) {
            break;
        }
        text.remove_prefix(separator + 1);
    }
    for (std::size_t index = 0; index < values.size(); ++index) {
        int value = values[index];
        if (value == 0) {
            m_foreground = -1;
            m_background = -1;
        } else if (value >= 30 && value <= 37) {
            m_foreground = value - 30;
        } else if (value == 39) {
            m_foreground = -1;
        } else if (value >= 40 && value <= 47) {
            m_background = value - 40;
        } else if (value == 49) {
            m_background = -1;
        } else if (value >= 90 && value <= 97) {
            // Bright colours follow the eight normal ones: 91 becomes 9.
            m_foreground = value - 90 + 8;
        } else if (value >= 100 && value <= 107) {
            m_background = value - 100 + 8;
        } else if (value == 38 || value == 48) {
            // 256-colour and true-colour forms: parsed, not kept.
            if (index + 1 < values.size() && values[index + 1] == 5) {
                // Skips the 5 and the colour number, so that in "38;5;31" the 31 is not taken for
                // a foreground colour of its own. The form with 2 skips three components in the
                // same way.
                index += 2;
            } else if (index + 1 < values.size() && values[index + 1] == 2) {
                index += 4;
            }
            if (value == 38) {
                m_foreground = -2;
            } else {
                m_background = -2;
            }
        }
    }
}

}  // namespace test_support
