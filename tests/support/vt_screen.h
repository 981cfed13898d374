#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// One cell of an emulated terminal. Colours are ANSI palette numbers: 0 to 7
// the normal colours (black, red, green, yellow, blue, magenta, cyan, white),
// 8 to 15 their bright forms, -1 the terminal's default, -2 a 256-colour or
// true-colour setting.
struct VtCell {
    char32_t character = U' ';
    int foreground = -1;
    int background = -1;
};

// A small VT100/xterm screen to check what a program shows on a terminal:
// UTF-8 text with the pending wrap at the last column and scrolling at the
// bottom, CR, LF, BS, TAB, cursor moves (CUP, CUU/CUD/CUF/CUB, CHA, VPA),
// ED and EL, SGR colours (16 colours, 256 and true colour parsed and dropped),
// cursor visibility, autowrap, the alternate screen and cursor save/restore. Other
// sequences are parsed and ignored.
class VtScreen {
public:
    explicit VtScreen(int rows = 25, int columns = 80);

    // Feeds output bytes; sequences may be split across calls.
    void feed(std::string_view bytes);

    // The text of a row (from 1) as UTF-8, trailing blanks dropped.
    std::string row_text(int row) const;
    const VtCell& cell(int row, int column) const;
    int cursor_row() const { return m_row + 1; }
    int cursor_column() const { return m_column + 1; }
    bool cursor_visible() const { return m_cursor_visible; }
    bool alternate_screen() const { return m_alternate; }
    bool autowrap() const { return m_autowrap; }
    int foreground() const { return m_foreground; }
    int background() const { return m_background; }

private:
    void print(char32_t character);
    void line_feed();
    void scroll_up();
    void run_control(char byte);
    void run_escape(char final_byte);
    void run_csi(char final_byte);
    void run_sgr();
    void erase(int from_row, int from_column, int to_row, int to_column);
    void switch_screen(bool alternate);
    int parameter(std::size_t index, int fallback) const;

    enum class State { ground, escape, escape_intermediate, csi, osc, osc_escape, string, string_escape };

    int m_rows;
    int m_columns;
    std::vector<VtCell> m_cells;
    std::vector<VtCell> m_other_cells;  // the screen not shown (main or alternate)
    int m_row = 0;
    int m_column = 0;
    bool m_wrap_pending = false;
    bool m_autowrap = true;  // DECAWM, CSI ? 7 h / l
    int m_foreground = -1;
    int m_background = -1;
    bool m_cursor_visible = true;
    bool m_alternate = false;
    int m_saved_row = 0;
    int m_saved_column = 0;

    State m_state = State::ground;
    std::string m_parameters;
    char32_t m_code_point = 0;
    int m_continuation_bytes = 0;
};

}  // namespace test_support
