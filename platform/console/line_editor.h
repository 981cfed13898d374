#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The editing of one typed line on a terminal that delivers each key as it
// is pressed. Typed characters go in at the cursor; Backspace and Delete take
// one out; Left, Right, Home and End (and Ctrl-A, Ctrl-E) move the cursor;
// Ctrl-U empties the line. Every other key (Up, Down, function keys, Alt
// combinations, other control keys) is ignored, never taken as text. Enter
// ends the line; Ctrl-D ends the input, the text typed so far being its last
// line. Texts are UTF-8; the cursor counts characters.
class LineEditor {
public:
    enum class State { editing, line_ended, input_ended };
    // What the cursor keys do: move the cursor, or nothing (for a line that
    // a terminal's own line editing has already shown as typed).
    enum class CursorKeys { move, ignore };

    explicit LineEditor(CursorKeys cursor_keys = CursorKeys::move) : m_cursor_keys(cursor_keys) {}

    // The longest line, in characters; further typing is ignored.
    static constexpr std::size_t k_longest_line = 255;

    // Takes typed bytes, key by key, until the line or the input ends; the
    // bytes after that key wait for the next line. A key cut short at the end
    // of `bytes` waits for the rest.
    void take(std::string_view bytes);

    State state() const { return m_state; }
    // The line as it stands.
    std::string line() const { return m_line; }
    // The line up to the cursor.
    std::string before_cursor() const { return m_line.substr(0, m_cursor); }

    // Gives the ended line and begins a new one with the keys waiting.
    std::string next_line();
    // The input has ended (the terminal hung up): as Ctrl-D.
    void end_input() { m_state = State::input_ended; }
    // Drops keys typed ahead that wait for the next line.
    void discard_typed_ahead() { m_waiting.clear(); }
    // Drops the line being edited and the keys waiting: editing begins
    // afresh, as if nothing had been typed.
    void clear();

private:
    // Runs the key at the start of m_waiting; returns its length, or 0 when
    // it is cut short.
    std::size_t run_key(std::string_view bytes);
    void insert(std::string_view character);
    // Where the character before the cursor begins.
    std::size_t previous_character() const;
    // Takes out the character that begins at `at`.
    void erase_character(std::size_t at);

    // Whole UTF-8 characters only: every one was decoded before it went in.
    std::string m_line;
    std::size_t m_characters = 0;  // in m_line
    std::size_t m_cursor = 0;      // in bytes, at the start of a character or the end
    std::string m_waiting;
    State m_state = State::editing;
    CursorKeys m_cursor_keys;
};

}  // namespace platform
