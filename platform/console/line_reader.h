#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// Reads typed lines from a file descriptor (a terminal, a pipe or a file),
// keeping what follows a line for the next request. A line ends at LF; a CR
// right before the LF is dropped with it. Input that ends after some text
// gives that text as a last line (less a CR at its end).
class LineReader {
public:
    explicit LineReader(int fd);

    // The next line without its line end, or nothing when the input has
    // ended before a line. Lines longer than `k_longest_line` bytes keep
    // their first `k_longest_line` bytes. A read error fails with its DOS
    // text, naming the input.
    std::optional<std::string> read_line();

    static constexpr std::size_t k_longest_line = 65536;

private:
    // Reads more input into the buffer; false at the end of the input.
    bool fill();

    int m_fd;
    std::string m_buffer;
    std::size_t m_position = 0;
    bool m_ended = false;
};

}  // namespace platform
