#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/tool_support/picture_layout.h"

namespace tools::key_recognition {

// The 768 lines of a received (still shuffled) picture in file order, each
// held as its 320 bytes and as the same bytes back to front, so that a key's
// restored picture can be looked at through line indices alone, without
// copying a line per key.
class ReceivedLines {
public:
    // `picture` is a whole picture file: the 18-byte header, then 256 rows
    // of 960 bytes (picture::k_file_bytes bytes).
    explicit ReceivedLines(std::span<const std::uint8_t> picture);

    // Line `index` of the received picture, reversed when `reversed` is set.
    std::span<const std::uint8_t, picture::k_line_bytes> line(std::size_t index, bool reversed) const {
        const std::size_t start = (2 * index + (reversed ? 1 : 0)) * picture::k_line_bytes;
        return std::span<const std::uint8_t, picture::k_line_bytes>(m_bytes.data() + start,
                                                                     picture::k_line_bytes);
    }

    // Whether every key restores this picture to the same bytes: all lines
    // are equal and each reads the same back to front.
    bool same_under_every_key() const;

private:
    std::vector<std::uint8_t> m_bytes;  // line 0, line 0 reversed, line 1, ...
};

}  // namespace tools::key_recognition
