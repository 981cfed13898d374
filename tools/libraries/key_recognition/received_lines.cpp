#include "tools/libraries/key_recognition/received_lines.h"

#include <algorithm>
#include <stdexcept>

namespace tools::key_recognition {

namespace picture = common::picture;

ReceivedLines::ReceivedLines(std::span<const std::uint8_t> picture)
    : m_bytes(2 * picture::k_line_count * picture::k_line_bytes),
      m_flat(picture::k_line_count),
      m_profiles(2 * picture::k_line_count * k_profile_bytes) {
    constexpr std::size_t k_middle_start = (picture::k_line_bytes - k_profile_bytes * k_profile_run) / 2;
    if (picture.size() != picture::k_file_bytes) {
        throw std::invalid_argument("ReceivedLines: a picture holds 245,778 bytes");
    }
    for (std::size_t index = 0; index < picture::k_line_count; ++index) {
        std::uint8_t* forward = m_bytes.data() + 2 * index * picture::k_line_bytes;
        std::uint8_t* backward = forward + picture::k_line_bytes;
        for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
            forward[x] = picture[picture::line_byte_offset(index, x)];
        }
        std::reverse_copy(forward, forward + picture::k_line_bytes, backward);
        const auto [lowest, highest] = std::minmax_element(forward, forward + picture::k_line_bytes);
        m_flat[index] = *highest - *lowest <= k_flat_line_range;
        for (const bool reversed : {false, true}) {
            const std::uint8_t* bytes = (reversed ? backward : forward) + k_middle_start;
            std::uint8_t* profile = m_profiles.data() + (2 * index + (reversed ? 1 : 0)) * k_profile_bytes;
            for (std::size_t run = 0; run < k_profile_bytes; ++run) {
                unsigned sum = 0;
                for (std::size_t x = 0; x < k_profile_run; ++x) {
                    sum += bytes[run * k_profile_run + x];
                }
                profile[run] = static_cast<std::uint8_t>((sum + k_profile_run / 2) / k_profile_run);
            }
        }
    }
}

bool ReceivedLines::same_under_every_key() const {
    const auto first = line(0, false);
    if (!std::equal(first.begin(), first.end(), line(0, true).begin())) {
        return false;
    }
    for (std::size_t index = 1; index < picture::k_line_count; ++index) {
        const auto other = line(index, false);
        if (!std::equal(first.begin(), first.end(), other.begin())) {
            return false;
        }
    }
    return true;
}

}  // namespace tools::key_recognition
