// The text console on a pipe or a file: no escape sequences; the final
// screen is written as plain lines at the end.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/console/console.h"
#include "platform/core/dos_error.h"
#include "platform/console/line_editor.h"
#include "platform/console/line_reader.h"
#include "platform/host/host_io.h"

namespace platform {

namespace {

class PlainConsoleBackend final : public ConsoleBackend {
public:
    PlainConsoleBackend(int input_fd, int output_fd, int prompt_fd)
        : m_output_fd(output_fd), m_prompt_fd(prompt_fd), m_input_is_terminal(isatty(input_fd) == 1),
          m_reader(input_fd) {}

    void present(const ConsoleModel& screen) override {
        if (m_line_was_read) {
            // The next prompt begins where the echo of the last line ended.
            m_prompt_from = screen.scrolled_rows() + static_cast<std::uint64_t>(screen.cursor_row());
            m_line_was_read = false;
            // What the user has seen so far: the prompts and the echo of
            // the lines typed, row for row.
            m_shown_rows.resize(m_prompt_from - 1);
            for (int row = 1; row < screen.cursor_row(); ++row) {
                m_shown_rows[screen.scrolled_rows() + static_cast<std::uint64_t>(row) - 1] = row_glyphs(screen, row);
            }
        }
    }

    std::optional<std::string> read_line(const ConsoleModel& screen) override {
        if (m_prompt_fd >= 0) {
            static_cast<void>(write_all(m_prompt_fd, prompt_text(screen)));
        }
        m_line_was_read = true;
        std::optional<std::string> line = m_reader.read_line();
        if (line && m_input_is_terminal) {
            // The terminal's own line editing showed a cursor key as "^[[D"
            // and moved nothing: the key is dropped, never taken as text.
            LineEditor typed(LineEditor::CursorKeys::ignore);
            typed.take(*line);
            line = typed.line();
        }
        return line;
    }

    bool is_interactive() const override { return false; }

    bool can_ask() const override { return m_input_is_terminal; }

    // The terminal's own line editing delivers whole lines: the answer is a
    // line, typed and ended with Enter, its prompt on the prompt stream.
    std::optional<std::string> read_answer(const ConsoleModel& screen) override { return read_line(screen); }

    void flush_and_wait_key(const ConsoleModel& screen) override { present(screen); }

    void finish(const ConsoleModel& screen) override {
        std::string text;
        if (m_prompt_fd == m_output_fd) {
            // The prompts went to the output itself, and the typing was
            // echoed there: the rows from the first one not shown as it
            // stands now (a question cleared and written over) are new.
            present(screen);
            int row = 1;
            while (row <= screen.last_written_row() && is_shown(screen, row)) {
                ++row;
            }
            for (; row <= screen.last_written_row(); ++row) {
                text += row_glyphs(screen, row);
                text += '\n';
            }
        } else {
            text = plain_screen_text(screen);
        }
        if (std::error_code error = write_all(m_output_fd, text)) {
            throw DosError(message_for_errno(error.value()), "writing the screen text",
                           std::string("standard output: ") + std::strerror(error.value()));
        }
    }

private:
    // The text from the start of the prompt to the cursor: whole rows before
    // the cursor's row, then its row up to the cursor, blanks kept.
    std::string prompt_text(const ConsoleModel& screen) const {
        const int first_row = first_row_from(m_prompt_from, screen);
        std::string text;
        for (int row = first_row; row < screen.cursor_row(); ++row) {
            text += row_glyphs(screen, row);
            text += '\n';
        }
        for (int column = 1; column < screen.cursor_column(); ++column) {
            text += cp437_glyph(screen.cell(screen.cursor_row(), column).character);
        }
        return text;
    }

    // The screen row of `absolute_row` (counted from 1 over all the rows
    // ever written, those scrolled away included); row 1 when it has scrolled
    // away.
    static int first_row_from(std::uint64_t absolute_row, const ConsoleModel& screen) {
        const std::uint64_t scrolled = screen.scrolled_rows();
        return absolute_row > scrolled
                   ? static_cast<int>(std::min<std::uint64_t>(absolute_row - scrolled,
                                                              static_cast<std::uint64_t>(k_console_rows)))
                   : 1;
    }

    // Whether `row` of the screen stood on the output as it stands now.
    bool is_shown(const ConsoleModel& screen, int row) const {
        const std::uint64_t absolute = screen.scrolled_rows() + static_cast<std::uint64_t>(row);
        return absolute <= m_shown_rows.size() && m_shown_rows[absolute - 1] == row_glyphs(screen, row);
    }

    int m_output_fd;
    int m_prompt_fd;
    bool m_input_is_terminal;
    LineReader m_reader;
    std::uint64_t m_prompt_from = 1;
    std::vector<std::string> m_shown_rows;  // by absolute row, from 1: the rows the output has shown
    bool m_line_was_read = false;
};

}  // namespace

std::unique_ptr<ConsoleBackend> make_plain_console_backend(int input_fd, int output_fd, int prompt_fd) {
    return std::make_unique<PlainConsoleBackend>(input_fd, output_fd, prompt_fd);
}

}  // namespace platform
