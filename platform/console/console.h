#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console_model.h"

namespace platform {

// Whether a text ends its line: a line end moves the cursor to column 1 of
// the next row.
enum class LineEnd { none, line_end };

// How the text screen reaches the user, and where typed lines come from: a
// terminal, plain text on a pipe or file, or a test. A backend is handed the
// finished screen and never draws by itself.
class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    // Shows `screen` as it stands.
    virtual void present(const ConsoleModel& screen) = 0;
    // Reads one typed line, its line end (LF, or CR LF) removed; the typing
    // is echoed at the screen's cursor in its current colour where the input
    // device echoes. Nothing when the input ends before a line; a last line
    // without a line end counts as a line.
    virtual std::optional<std::string> read_line(const ConsoleModel& screen) = 0;
    // Whether keys can be waited for: neither input nor output is redirected.
    virtual bool is_interactive() const = 0;
    // Whether a question can be put: standard input is a terminal, so that
    // someone there types the answer.
    virtual bool can_ask() const = 0;
    // Reads what is typed in answer to a question: on a terminal that
    // delivers keys one by one, the next key pressed once `screen` shows (keys
    // typed before are dropped), as its bytes, not echoed; elsewhere one typed
    // line as read_line() reads it. Nothing when the input ends first.
    virtual std::optional<std::string> read_answer(const ConsoleModel& screen) = 0;
    // Discards keys typed ahead, shows `screen` and waits for one key press:
    // a key pressed once the screen can be seen is never discarded.
    virtual void flush_and_wait_key(const ConsoleModel& screen) = 0;
    // The run is over: shows the final screen and gives the device back.
    virtual void finish(const ConsoleModel& screen) = 0;
};

// The text console of a DOS program: every operation changes the screen
// model, which is the truth; the backend is brought up to date at most every
// few milliseconds, always before a line is read or a key is waited for, and
// at the end.
class Console {
public:
    explicit Console(std::unique_ptr<ConsoleBackend> backend);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Blank screen, cursor at row 1, column 1.
    void clear_screen();
    // Foreground and background from the 16-colour text palette.
    void set_colour(int foreground, int background);
    // Row and column count from 1.
    void set_cursor(int row, int column);
    // Writes code page 437 text at the cursor in the current colour.
    void write_text(std::string_view cp437, LineEnd line_end);
    // Reads one typed line with echo in the current colour; the line end
    // moves the cursor to the next row. The line comes back as UTF-8 (bytes
    // that are no UTF-8 are taken as code page 437); the echo on the screen
    // is code page 437, a character it lacks shown as '?'. Nothing when the
    // input ends before a line.
    std::optional<std::string> read_line();
    // Whether the fatal error report waits for a key.
    bool is_interactive() const;
    // Whether a question can be put to the user (standard input is a terminal).
    bool can_ask() const;
    // Reads the answer to a question that stands before the cursor: one key on
    // a terminal, else the first character of a typed line. The answer is
    // echoed in the current colour and the cursor moves to the next row,
    // whatever the answer. It comes back as one UTF-8 character; empty for a
    // key or a line that holds none (Enter, a cursor key, an empty line);
    // nothing when the input ends first (Ctrl-D).
    std::optional<std::string> read_answer();
    // Shows the screen, discards keys typed ahead and waits for one key.
    void flush_and_wait_key();
    // Shows the final screen and gives the terminal back. Call once, at the end.
    void finish();

    const ConsoleModel& screen() const { return m_screen; }

private:
    void written();

    ConsoleModel m_screen;
    std::unique_ptr<ConsoleBackend> m_backend;
    unsigned m_writes_since_clock_check = 0;
    std::chrono::steady_clock::time_point m_last_present;
    bool m_finished = false;
};

// A terminal: ANSI/VT sequences for colour and cursor, only the cells that
// changed sent; lines edited key by key and echoed into the screen. A
// terminal input delivers keys one by one, without echo, from the moment
// the backend exists, so that no key typed once a prompt can be seen goes
// through the terminal's own line editing. The terminal's settings, colours
// and cursor are put back at the end, on destruction and when a signal ends
// the program.
std::unique_ptr<ConsoleBackend> make_terminal_console_backend(int input_fd, int output_fd);

// Plain text: no escape sequence ever; at the end the rows from 1 to the last
// row written go to `output_fd` as UTF-8 lines, trailing blanks dropped. When
// `prompt_fd` is not -1, the text written before each line is read (the
// prompt) also goes there, so that a user at a terminal sees it; when it is
// `output_fd` itself (a terminal that takes no escapes, which echoes the
// typing), the end writes only the rows after the last line typed, so that
// nothing stands there twice.
std::unique_ptr<ConsoleBackend> make_plain_console_backend(int input_fd, int output_fd, int prompt_fd);

// The screen as plain text: rows 1 to the last row written as UTF-8 lines
// ending in LF, trailing blanks dropped.
std::string plain_screen_text(const ConsoleModel& screen);

// The console for the process's standard streams: a terminal when standard
// output is one that takes escape sequences (see terminal_takes_escapes),
// plain text otherwise; when standard input is a terminal, the prompt goes to
// standard output as it is asked when that is a terminal too (TERM=dumb),
// else to standard error.
std::unique_ptr<Console> make_standard_console();

}  // namespace platform
