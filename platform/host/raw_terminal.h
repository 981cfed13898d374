#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <termios.h>

#include "platform/host/signal_cleanup.h"

namespace platform {

// True when standard input and standard output are both terminals: a user
// sits at the keyboard and sees what is written.
bool standard_streams_are_terminals();

// Key presses from a terminal. While this object lives the terminal on `fd`
// delivers each key at once, without line editing and without echo (Ctrl-C
// still raises SIGINT); the settings it found are given back when it ends,
// and when a signal ends the program meanwhile.
class RawTerminalInput {
public:
    explicit RawTerminalInput(int fd);
    ~RawTerminalInput();
    RawTerminalInput(const RawTerminalInput&) = delete;
    RawTerminalInput& operator=(const RawTerminalInput&) = delete;

    // Waits up to `timeout` (forever when nothing, not at all when zero) for
    // a key and takes it out: one byte or the escape sequence of one key.
    // True if a key came.
    bool read_key(std::optional<std::chrono::milliseconds> timeout);
    // Waits as read_key does and takes what has been typed: one key, or
    // several typed or pasted at once. Nothing when the time ran out; an
    // empty text when the terminal has hung up.
    std::optional<std::string> read_typed(std::optional<std::chrono::milliseconds> timeout);
    // Discards everything typed ahead.
    void discard_typed_ahead();

    int fd() const { return m_fd; }
    // The terminal's settings as they were before.
    const termios& saved_settings() const { return m_saved; }

private:
    // Runs in a signal handler: gives the settings back.
    static void restore_on_signal(void* context);

    int m_fd;
    termios m_saved{};
    bool m_changed = false;
    // Last: registered once the fields it reads are in place.
    std::optional<ScopedSignalCleanup> m_cleanup;
};

}  // namespace platform
