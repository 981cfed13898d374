#include "platform/console/console.h"

#include <unistd.h>

#include "platform/core/cp437.h"
#include "platform/host/terminal_type.h"

namespace platform {

namespace {

// Long enough that redrawing costs nothing next to the work, short enough
// that the progress looks live.
constexpr auto k_present_interval = std::chrono::milliseconds(15);
// The clock is read only every so many writes: a progress loop writes
// hundreds of thousands of times.
constexpr unsigned k_writes_per_clock_check = 64;

}  // namespace

Console::Console(std::unique_ptr<ConsoleBackend> backend) : m_backend(std::move(backend)) {}

void Console::clear_screen() {
    m_screen.clear();
    written();
}

void Console::set_colour(int foreground, int background) {
    m_screen.set_colour(foreground, background);
}

void Console::set_cursor(int row, int column) {
    m_screen.set_cursor(row, column);
}

void Console::write_text(std::string_view cp437, LineEnd line_end) {
    m_screen.write(cp437);
    if (line_end == LineEnd::line_end) {
        m_screen.line_end();
    }
    written();
}

void Console::written() {
    if (++m_writes_since_clock_check < k_writes_per_clock_check) {
        return;
    }
    m_writes_since_clock_check = 0;
    auto now = std::chrono::steady_clock::now();
    if (now - m_last_present >= k_present_interval) {
        m_backend->present(m_screen);
        m_last_present = now;
    }
}

std::optional<std::string> Console::read_line() {
    m_backend->present(m_screen);
    std::optional<std::string> typed = m_backend->read_line(m_screen);
    if (!typed) {
        return std::nullopt;
    }
    std::string line = text_as_utf8(*typed);
    // The screen keeps the echo, whether the input device showed it or not.
    m_screen.write(utf8_to_cp437(line));
    m_screen.line_end();
    m_backend->present(m_screen);
    m_last_present = std::chrono::steady_clock::now();
    return line;
}

bool Console::is_interactive() const {
    return m_backend->is_interactive();
}

bool Console::can_ask() const {
    return m_backend->can_ask();
}

std::optional<std::string> Console::read_answer() {
    m_backend->present(m_screen);
    std::optional<std::string> typed = m_backend->read_answer(m_screen);
    std::optional<std::string> answer;
    if (typed) {
        std::string text = text_as_utf8(*typed);
        // A key that is no character (Enter, Escape and the sequences of the
        // cursor and function keys) answers with no character.
        const bool control = !text.empty() && (static_cast<unsigned char>(text.front()) < 0x20 || text.front() == 0x7F);
        answer = control ? std::string() : std::string(utf8_character_at(text, 0));
        m_screen.write(utf8_to_cp437(*answer));
    }
    m_screen.line_end();
    m_backend->present(m_screen);
    m_last_present = std::chrono::steady_clock::now();
    return answer;
}

void Console::flush_and_wait_key() {
    m_backend->flush_and_wait_key(m_screen);
}

void Console::finish() {
    if (!m_finished) {
        m_finished = true;
        m_backend->finish(m_screen);
    }
}

std::string plain_screen_text(const ConsoleModel& screen) {
    std::string text;
    for (int row = 1; row <= screen.last_written_row(); ++row) {
        text += row_glyphs(screen, row);
        text += '\n';
    }
    return text;
}

std::unique_ptr<Console> make_standard_console() {
    if (standard_output_takes_escapes()) {
        return std::make_unique<Console>(make_terminal_console_backend(STDIN_FILENO, STDOUT_FILENO));
    }
    // A terminal that takes no escapes shows the prompt and the rest as they
    // come; with standard output elsewhere the user at the terminal sees the
    // prompt on standard error.
    int prompt_fd = -1;
    if (isatty(STDIN_FILENO)) {
        prompt_fd = isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDERR_FILENO;
    }
    return std::make_unique<Console>(make_plain_console_backend(STDIN_FILENO, STDOUT_FILENO, prompt_fd));
}

}  // namespace platform
