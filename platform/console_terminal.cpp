// The text console on a terminal: the screen model drawn with ANSI/VT
// sequences, sending only the cells that differ from what the terminal shows.

#include <array>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/line_reader.h"
#include "platform/raw_terminal.h"
#include "platform/signal_cleanup.h"
#include "platform/host_io.h"

namespace platform {

namespace {

// The DOS text palette orders its low three bits blue, green, red; ANSI
// orders them red, green, blue.
constexpr std::array<int, 8> k_ansi_colour{0, 4, 2, 6, 1, 5, 3, 7};

// Default colours, cursor shown: what the terminal gets back at the end.
constexpr std::string_view k_restore_sequence = "\x1b[0m\x1b[?25h";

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
          m_cleanup(&restore_on_signal, this) {}

    ~TerminalConsoleBackend() override { give_back(); }

    void present(const ConsoleModel& screen) override {
        m_out.clear();
        if (m_first_present) {
            // Start from a clean terminal, as a DOS clear screen would.
            m_out += "\x1b[0m\x1b[H\x1b[2J";
            m_first_present = false;
        }
        if (m_cursor_shown) {
            m_out += "\x1b[?25l";
            m_cursor_shown = false;
        }
        bool drawn = false;
        for (int row = 1; row <= k_console_rows; ++row) {
            drawn = draw_row_changes(screen, row) || drawn;
        }
        m_shown_known = true;
        if (drawn || screen.cursor_row() != m_cursor_row || screen.cursor_column() != m_cursor_column) {
            m_cursor_row = screen.cursor_row();
            m_cursor_column = screen.cursor_column();
            append_cursor_position(m_out, m_cursor_row, m_cursor_column);
        }
        send(m_out);
    }

    std::optional<std::string> read_line(const ConsoleModel& screen) override {
        // The terminal echoes what is typed in its current colour, at its
        // cursor: make both those of the screen.
        m_out.clear();
        append_cursor_position(m_out, screen.cursor_row(), screen.cursor_column());
        append_colour(m_out, screen.foreground(), screen.background());
        m_foreground = screen.foreground();
        m_background = screen.background();
        m_out += "\x1b[?25h";
        m_cursor_shown = true;
        send(m_out);
        if (!m_input_is_terminal) {
            return m_reader.read_line();
        }
        // The terminal's own line editing (backspace and all) and echo.
        termios before{};
        tcgetattr(m_input_fd, &before);
        termios editing = before;
        editing.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG;
        editing.c_iflag |= ICRNL;
        tcsetattr(m_input_fd, TCSANOW, &editing);
        std::optional<std::string> line;
        try {
            line = m_reader.read_line();
        } catch (...) {
            tcsetattr(m_input_fd, TCSANOW, &before);
            throw;
        }
        tcsetattr(m_input_fd, TCSANOW, &before);
        // The echo wrapped and perhaps scrolled as the terminal saw fit: draw
        // everything again from the screen.
        m_shown_known = false;
        m_cursor_row = 0;
        return line;
    }

    bool is_interactive() const override { return m_input_is_terminal && m_output_is_terminal; }

    void flush_and_wait_key() override {
        if (!is_interactive()) {
            return;
        }
        send("\x1b[?25h");
        m_cursor_shown = true;
        RawTerminalInput keys(m_input_fd);
        keys.discard_typed_ahead();
        keys.read_key(std::nullopt);
    }

    void finish(const ConsoleModel& screen) override {
        present(screen);
        give_back();
    }

private:
    // Draws the cells of `row` that differ from what the terminal shows.
    bool draw_row_changes(const ConsoleModel& screen, int row) {
        auto shown_index = [row](int column) {
            return static_cast<std::size_t>((row - 1) * k_console_columns + column - 1);
        };
        int first = 1;
        int last = k_console_columns;
        if (m_shown_known) {
            while (first <= k_console_columns && screen.cell(row, first) == m_shown[shown_index(first)]) {
                ++first;
            }
            if (first > k_console_columns) {
                return false;
            }
            while (screen.cell(row, last) == m_shown[shown_index(last)]) {
                --last;
            }
        }
        append_cursor_position(m_out, row, first);
        for (int column = first; column <= last; ++column) {
            const ConsoleCell& cell = screen.cell(row, column);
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

    void send(std::string_view bytes) {
        // A terminal that has gone away loses the picture, not the run.
        write_all(m_output_fd, bytes);
    }

    void give_back() {
        if (m_given_back) {
            return;
        }
        m_given_back = true;
        send(k_restore_sequence);
        if (m_input_is_terminal) {
            tcsetattr(m_input_fd, TCSANOW, &m_saved_input);
        }
    }

    // Runs in a signal handler: async-signal-safe calls only, on fields set
    // before the handler was registered.
    static void restore_on_signal(void* context) {
        auto* self = static_cast<TerminalConsoleBackend*>(context);
        constexpr std::string_view sequence = "\x1b[0m\x1b[?25h\r\n";
        [[maybe_unused]] ssize_t written = ::write(self->m_output_fd, sequence.data(), sequence.size());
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
