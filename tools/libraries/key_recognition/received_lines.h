#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/picture_layout.h"

namespace tools::key_recognition {

// A line whose bytes lie at most this far apart is flat.
inline constexpr int k_flat_line_range = 2;

// A line's profile: the means of the 16 runs of 19 bytes that make up its
// middle 304 bytes (those the measure compares), rounded.
inline constexpr std::size_t k_profile_bytes = 16;
inline constexpr std::size_t k_profile_run = 19;

// The 768 lines of a received (still shuffled) picture in file order, each
// held as its 320 bytes and as the same bytes back to front, so that a key's
// restored picture can be looked at through line indices alone, without
// copying a line per key.
class ReceivedLines {
public:
    // `picture` is a whole picture file: the 18-byte header, then 256 rows
    // of 960 bytes (common::picture::k_file_bytes bytes).
    explicit ReceivedLines(std::span<const std::uint8_t> picture);

    // Line `index` of the received picture, reversed when `reversed` is set.
    std::span<const std::uint8_t, common::picture::k_line_bytes> line(std::size_t index, bool reversed) const {
        const std::size_t start = (2 * index + (reversed ? 1 : 0)) * common::picture::k_line_bytes;
        return std::span<const std::uint8_t, common::picture::k_line_bytes>(m_bytes.data() + start,
                                                                     common::picture::k_line_bytes);
    }

    // The profile of line `index`, reversed when `reversed` is set.
    const std::uint8_t* profile(std::size_t index, bool reversed) const {
        return m_profiles.data() + (2 * index + (reversed ? 1 : 0)) * k_profile_bytes;
    }

    // Whether line `index` is flat: its bytes lie within k_flat_line_range
    // of each other, as the rows of the empty canvas that a receiver saves
    // when the signal was lost before the picture's end.
    bool is_flat(std::size_t index) const { return m_flat[index] != 0; }

    // Whether every key restores this picture to the same bytes: all lines
    // are equal and each reads the same back to front.
    bool same_under_every_key() const;

private:
    std::vector<std::uint8_t> m_bytes;  // line 0, line 0 reversed, line 1, ...
    std::vector<std::uint8_t> m_flat;  // 1 for a flat line: a byte each, read at every pair
    std::vector<std::uint8_t> m_profiles;  // as m_bytes: line 0, line 0 reversed, line 1, ...
};

}  // namespace tools::key_recognition
