// The text console on a terminal: the screen model drawn with ANSI/VT
// sequences, sending only the cells that differ from what the terminal shows.

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console/console.h"
#include "platform/core/cp437.h"
#include "platform/console/line_editor.h"
#include "platform/console/line_reader.h"
#include "platform/host/raw_terminal.h"
#include "platform/host/signal_cleanup.h"
#include "platform/host/host_io.h"

namespace platform {

namespace {

// The DOS text palette orders its low three bits blue, green, red; ANSI
// orders them red, green, blue.
constexpr std::array<int, 8> k_ansi_colour{0, 4, 2, 6, 1, 5, 3, 7};

// Default colours, cursor shown, long lines wrapped again: what the terminal
// gets back at the end.
constexpr std::string_view k_restore_sequence = "\x1b[0m\x1b[?25h\x1b[?7h";

// How often a wait for typing looks whether the window changed size.
constexpr std::chrono::milliseconds k_resize_check_interval{250};

// The part of the 80 x 25 screen that a terminal window shows: all of it, or
// the rows and columns that fit.
struct VisibleArea {
    int rows = k_console_rows;
    int columns = k_console_columns;
    bool operator==(const VisibleArea&) const = default;
};

VisibleArea visible_area(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return {};
    }
    return {std::min<int>(size.ws_row, k_console_rows), std::min<int>(size.ws_col, k_console_columns)};
}

void append_number(std::string& out, int value) {
    out += std::to_string(value);
}

void append_cursor_position(std::string& out, int row, int column) {
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, column);
    out += 'H';
}

void append_colour(std::string& out, int foreground, int background) {
    out += "\x1b[";
    append_number(out, (foreground & 8 ? 90 : 30) + k_ansi_colour[foreground & 7]);
    out += ';';
    append_number(out, (background & 8 ? 100 : 40) + k_ansi_colour[background & 7]);
    out += 'm';
}

class TerminalConsoleBackend final : public ConsoleBackend {
public:
    TerminalConsoleBackend(int input_fd, int output_fd)
        : m_input_fd(input_fd),
          m_output_fd(output_fd),
          m_input_is_terminal(isatty(input_fd) != 0 && tcgetattr(input_fd, &m_saved_input) == 0),
          m_output_is_terminal(isatty(output_fd) != 0),
          m_reader(input_fd),
          m_cleanup(&restore_on_signal, this) {
        // Keys are taken raw before anything is shown: a key typed as soon
        // as a prompt appears must reach the line editor, not the terminal's
        // own line editing (which would swallow a Ctrl-D ending the input).
        if (m_input_is_terminal) {
            m_keys.emplace(m_input_fd);
        }
    }

    ~TerminalConsoleBackend() override { give_back(); }

    void present(const ConsoleModel& screen) override {
        draw(screen, screen.cursor_row(), screen.cursor_column(), false);
    }

    std::optional<std::string> read_line(const ConsoleModel& screen) override {
        if (!m_input_is_terminal) {
            // Typing comes from elsewhere: show the cursor, in the echo's
            // colour, where the echo goes.
            m_out.clear();
            append_cursor_position(m_out, screen.cursor_row(), screen.cursor_column());
            append_colour(m_out, screen.foreground(), screen.background());
            m_foreground = screen.foreground();
            m_background = screen.background();
            m_out += "\x1b[?25h";
            m_cursor_shown = true;
            send(m_out);
            return m_reader.read_line();
        }
        // The line is edited here, key by key, and its echo drawn into a copy
        // of the screen: it is cut at the terminal's edge like every row, and
        // no key's escape sequence ever reaches the text.
        RawTerminalInput& keys = raw_keys();
        for (;;) {
            show_editing(screen);
            if (m_editor.state() != LineEditor::State::editing) {
                break;
            }
            // Looked at now and then while nothing is typed, so that a window
            // that changed size is drawn again.
            std::optional<std::string> typed = keys.read_typed(k_resize_check_interval);
            if (!typed) {
                continue;
            }
            if (typed->empty()) {
                m_editor.end_input();
            } else {
                m_editor.take(*typed);
            }
        }
        const bool input_ended = m_editor.state() == LineEditor::State::input_ended;
        std::string line = m_editor.next_line();
        if (input_ended && line.empty()) {
            return std::nullopt;
        }
        return line;
    }

    bool is_interactive() const override { return m_input_is_terminal && m_output_is_terminal; }

    bool can_ask() const override { return m_input_is_terminal; }

    std::optional<std::string> read_answer(const ConsoleModel& screen) override {
        if (!m_input_is_terminal) {
            return read_line(screen);
        }
        // Only a key pressed once the question shows answers it: what was
        // typed before (a second Enter, the rest of a pasted line) is dropped.
        RawTerminalInput& keys = raw_keys();
        keys.discard_typed_ahead();
        m_editor.clear();
        for (;;) {
            show_editing(screen);
            std::optional<std::string> typed = keys.read_typed(k_resize_check_interval);
            if (!typed) {
                continue;  // looked at again: the window may have changed size
            }
            constexpr char k_control_d = '\x04';
            if (typed->empty() || typed->front() == k_control_d) {
                return std::nullopt;  // hung up, or Ctrl-D: the input has ended
            }
            return typed;
        }
    }

    void flush_and_wait_key(const ConsoleModel& screen) override {
        if (!is_interactive()) {
            present(screen);
            return;
        }
        // What was typed before the screen could be seen is discarded; a
        // key pressed once it shows counts.
        RawTerminalInput& keys = raw_keys();
        keys.discard_typed_ahead();
        m_editor.discard_typed_ahead();
        present(screen);
        send("\x1b[?25h");
        m_cursor_shown = true;
        keys.read_key(std::nullopt);
    }

    void finish(const ConsoleModel& screen) override {
        present(screen);
        give_back();
    }

private:
    // Brings the terminal up to `screen`, the cursor at `cursor_row`,
    // `cursor_column` (shown or hidden), cut to what the terminal window
    // shows; the cursor's row is shown `cursor_row_shift` columns to the left.
    void draw(const ConsoleModel& screen, int cursor_row, int cursor_column, bool cursor_visible,
              int cursor_row_shift = 0) {
        m_out.clear();
        VisibleArea area = visible_area(m_output_fd);
        if (m_first_present || area != m_area) {
            // Start from a clean terminal, as a DOS clear screen would, and
            // again when the window changed size. Rows are cut at the edge,
            // never wrapped: a wrap would scroll the screen away.
            m_out += "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";
            m_first_present = false;
            m_shown_known = false;
            m_area = area;
            m_foreground = -1;
            m_background = -1;
        }
        const std::size_t changes_start = m_out.size();
        bool drawn = false;
        for (int row = 1; row <= m_area.rows; ++row) {
            drawn = draw_row_changes(screen, row, row == cursor_row ? cursor_row_shift : 0) || drawn;
        }
        m_shown_known = true;
        cursor_column = std::min(cursor_column - (cursor_row <= m_area.rows ? cursor_row_shift : 0), m_area.columns);
        cursor_row = std::min(cursor_row, m_area.rows);
        if (drawn || cursor_row != m_cursor_row || cursor_column != m_cursor_column) {
            m_cursor_row = cursor_row;
            m_cursor_column = cursor_column;
            append_cursor_position(m_out, m_cursor_row, m_cursor_column);
        }
        // The cursor is hidden while cells are drawn, so it never flickers
        // across the screen.
        if (m_cursor_shown && (drawn || !cursor_visible)) {
            m_out.insert(changes_start, "\x1b[?25l");
            m_cursor_shown = false;
        }
        if (cursor_visible && !m_cursor_shown) {
            m_out += "\x1b[?25h";
            m_cursor_shown = true;
        }
        if (!m_out.empty()) {
            send(m_out);
        }
    }

    // The screen with the line being edited echoed at its cursor in its
    // colour, and the cursor shown where the next character goes.
    void show_editing(const ConsoleModel& screen) {
        ConsoleModel echoed = screen;
        echoed.write(utf8_to_cp437(m_editor.before_cursor()));
        int row = echoed.cursor_row();
        int column = echoed.cursor_column();
        const std::uint64_t scrolled = echoed.scrolled_rows();
        echoed.write(utf8_to_cp437(m_editor.line().substr(m_editor.before_cursor().size())));
        row = std::max(row - static_cast<int>(echoed.scrolled_rows() - scrolled), 1);
        // On a terminal narrower than the screen the typing would go on
        // beyond its edge: its row is shown moved left, so the cursor stays
        // in sight.
        const int shift = std::max(column - visible_area(m_output_fd).columns, 0);
        draw(echoed, row, column, true, shift);
    }

    // Draws the cells of `row` that differ from what the terminal shows; the
    // terminal's column c shows the screen's column c + `shift`.
    bool draw_row_changes(const ConsoleModel& screen, int row, int shift) {
        auto shown_index = [row](int column) {
            return static_cast<std::size_t>((row - 1) * k_console_columns + column - 1);
        };
        const ConsoleCell blank{};  // beyond the screen's last column
        auto source = [&](int column) -> const ConsoleCell& {
            return column + shift <= k_console_columns ? screen.cell(row, column + shift) : blank;
        };
        int first = 1;
        int last = m_area.columns;
        if (m_shown_known) {
            while (first <= last && source(first) == m_shown[shown_index(first)]) {
                ++first;
            }
            if (first > last) {
                return false;
            }
            while (source(last) == m_shown[shown_index(last)]) {
                --last;
            }
        }
        append_cursor_position(m_out, row, first);
        for (int column = first; column <= last; ++column) {
            const ConsoleCell& cell = source(column);
            if (cell.foreground != m_foreground || cell.background != m_background) {
                append_colour(m_out, cell.foreground, cell.background);
                m_foreground = cell.foreground;
                m_background = cell.background;
            }
            m_out += cp437_glyph(cell.character);
            m_shown[shown_index(column)] = cell;
        }
        return true;
    }

    // The terminal input's keys, taken raw since the backend began (and
    // again should a key be wanted after the terminal was given back).
    RawTerminalInput& raw_keys() {
        if (!m_keys) {
            m_keys.emplace(m_input_fd);
        }
        return *m_keys;
    }

    void send(std::string_view bytes) {
        // A terminal that has gone away loses the picture, not the run.
        static_cast<void>(write_all(m_output_fd, bytes));
    }

    void give_back() {
        if (m_given_back) {
            return;
        }
        m_given_back = true;
        send(k_restore_sequence);
        m_keys.reset();
        if (m_input_is_terminal) {
            tcsetattr(m_input_fd, TCSANOW, &m_saved_input);
        }
    }

    // Runs in a signal handler: async-signal-safe calls only, on fields set
    // before the handler was registered.
    static void restore_on_signal(void* context) {
        auto* self = static_cast<TerminalConsoleBackend*>(context);
        // The same sequence as at the end, on a line of its own below the screen.
        static_cast<void>(write_all(self->m_output_fd, k_restore_sequence));
        static_cast<void>(write_all(self->m_output_fd, "\r\n"));
        if (self->m_input_is_terminal) {
            tcsetattr(self->m_input_fd, TCSANOW, &self->m_saved_input);
        }
    }

    int m_input_fd;
    int m_output_fd;
    termios m_saved_input{};
    bool m_input_is_terminal;
    bool m_output_is_terminal;
    LineReader m_reader;
    // The terminal input in raw mode, while the backend has it.
    std::optional<RawTerminalInput> m_keys;
    LineEditor m_editor;
    VisibleArea m_area;
    std::array<ConsoleCell, static_cast<std::size_t>(k_console_rows * k_console_columns)> m_shown{};
    bool m_shown_known = false;
    bool m_first_present = true;
    bool m_cursor_shown = true;
    bool m_given_back = false;
    int m_cursor_row = 0;
    int m_cursor_column = 0;
    int m_foreground = -1;
    int m_background = -1;
    std::string m_out;
    // Last, so that everything the handler reads is in place first.
    ScopedSignalCleanup m_cleanup;
};

}  // namespace

std::unique_ptr<ConsoleBackend> make_terminal_console_backend(int input_fd, int output_fd) {
    return std::make_unique<TerminalConsoleBackend>(input_fd, output_fd);
}

}  // namespace platform
