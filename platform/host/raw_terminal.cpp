/*
 * Switches a terminal to key-by-key input and reads from it with an optional time limit. The
 * constructor saves the old settings, the destructor and the signal action both put them back, and
 * read_key is read_typed with the text dropped.
 */
#include "platform/host/raw_terminal.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace platform {

using Clock = std::chrono::steady_clock;

bool standard_streams_are_terminals() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

RawTerminalInput::RawTerminalInput(int fd) : m_fd(fd) {
    // A descriptor that is no terminal is left alone: m_changed stays false, so the destructor
    // restores nothing.
    if (tcgetattr(m_fd, &m_saved) != 0) {
        return;
    }
    termios raw = m_saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // read returns as soon as one byte is there and has no timer of its own; the time limit is
    // left to poll.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Registered before the change, so a signal in between cannot leave the terminal raw.
    m_cleanup.emplace(&restore_on_signal, this);
    m_changed = tcsetattr(m_fd, TCSANOW, &raw) == 0;
}

void RawTerminalInput::restore_on_signal(void* context) {
    auto* self = static_cast<RawTerminalInput*>(context);
    tcsetattr(self->m_fd, TCSANOW, &self->m_saved);
}

RawTerminalInput::~RawTerminalInput() {
    if (m_changed) {
        tcsetattr(m_fd, TCSANOW, &m_saved);
    }
}

bool RawTerminalInput::read_key(std::optional<std::chrono::milliseconds> timeout) {
    std::optional<std::string> typed = read_typed(timeout);
    // A hang-up gives false too, just as a timeout does.
    return typed && !typed->empty();
}

std::optional<std::string> RawTerminalInput::read_typed(std::optional<std::chrono::milliseconds> timeout) {
    // A fixed deadline keeps the total wait the same however often a signal interrupts poll.
    auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    for (;;) {
        int wait_ms = -1;
        if (timeout) {
            // Rounded up, so that 0.4 ms left waits 1 ms rather than giving up early.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait_ms = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd request{m_fd, POLLIN, 0};
        int ready = poll(&request, 1, wait_ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        if ((request.revents & POLLIN) == 0) {
            return std::string();  // hung up: no key will ever come
        }
        // One key arrives as one burst: a byte, or the whole escape
        // sequence of a function key.
        std::array<char, 256> bytes{};
        ssize_t count = read(m_fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return std::string();
        }
        return std::string(bytes.data(), static_cast<std::size_t>(count));
    }
}

void RawTerminalInput::discard_typed_ahead() {
    tcflush(m_fd, TCIFLUSH);
}

}  // namespace platform
