/*
 * Cuts a descriptor's bytes into lines, blocking until a line or the end of input arrives.
 * read_line consumes the buffer from m_position and calls fill only when nothing unread is left;
 * bytes after an LF stay buffered for the next call.
 */
#include "platform/console/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "platform/core/dos_error.h"

namespace platform {

LineReader::LineReader(int fd) : m_fd(fd) {}

bool LineReader::fill() {
    // The end is remembered: a terminal that reported it once is not read again.
    if (m_ended) {
        return false;
    }
    char chunk[4096];
    for (;;) {
        ssize_t count = ::read(m_fd, chunk, sizeof chunk);
        if (count > 0) {
            if (m_position > 0) {
                m_buffer.erase(0, m_position);
                m_position = 0;
            }
            m_buffer.append(chunk, static_cast<std::size_t>(count));
            return true;
        }
        if (count == 0) {
            m_ended = true;
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN) {
            // A non-blocking descriptor handed down by the caller: wait for it.
            pollfd wanted{m_fd, POLLIN, 0};
            poll(&wanted, 1, -1);
            continue;
        }
        // Kept at once, since building the message may change errno.
        int error_number = errno;
        throw DosError(message_for_errno(error_number), "reading a typed line",
                       std::string("standard input: ") + std::strerror(error_number));
    }
}

std::optional<std::string> LineReader::read_line() {
    std::string line;
    bool have_text = false;
    bool truncated = false;
    for (;;) {
        std::size_t end = m_buffer.find('\n', m_position);
        std::size_t stop = end == std::string::npos ? m_buffer.size() : end;
        if (stop > m_position) {
            have_text = true;
            // Cannot underflow, as the line stops growing at the limit; then room is 0 and the
            // rest is consumed but dropped.
            std::size_t room = k_longest_line - line.size();
            // 65536 bytes and a CR make 65537, more than fits: that CR is already cut, so one
            // ending the kept text must stay.
            truncated = truncated || stop - m_position > room;
            line.append(m_buffer, m_position, std::min(stop - m_position, room));
        }
        bool at_end = false;
        if (end != std::string::npos) {
            m_position = end + 1;
            at_end = true;
        } else {
            m_position = m_buffer.size();
            if (!fill()) {
                // After "abc" and an LF, the next call finds no text and returns nothing, not an
                // empty line.
                if (!have_text) {
                    return std::nullopt;
                }
                at_end = true;
            }
        }
        if (at_end) {
            // A CR LF line end loses its CR too, and so does a last line that
            // ends with a CR alone.
            if (!truncated && !line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
    }
}

}  // namespace platform
