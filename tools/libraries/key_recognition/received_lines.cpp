/*
 * Turns a received picture into separate lines, one for each colour plane of each row, and
 * prepares what the measures read again and again for every key. Each line is stored forwards and
 * backwards, with a flat flag and a coarse profile for both directions. All of this is done once
 * in the constructor, so trying another key costs only lookups. A separate test finds pictures on
 * which no key can be told from another.
 */
#include "tools/libraries/key_recognition/received_lines.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/vector_clones.h"

namespace tools::key_recognition {

namespace picture = common::picture;

namespace {

// Fills `bytes` (each line, then the same back to front), `flat` and
// `profiles` (each line's, then its reversed line's) from `picture`.
PLATFORM_VECTOR_CLONES
void take_lines(std::span<const std::uint8_t> picture, std::uint8_t* bytes, std::uint8_t* flat,
                std::uint8_t* profiles) {
    // The assertion makes the bytes left over on both sides equal; an off-centre middle would
    // cover different bytes once the line is reversed.
    constexpr std::size_t k_middle_start = (picture::k_line_bytes - k_profile_bytes * k_profile_run) / 2;
    static_assert(2 * k_middle_start + k_profile_bytes * k_profile_run == picture::k_line_bytes);
    for (std::size_t row = 0; row < picture::k_height; ++row) {
        const std::uint8_t* pixels = picture.data() + picture::k_header_bytes + row * picture::k_row_bytes;
        for (std::size_t plane = 0; plane < picture::k_pixel_bytes; ++plane) {
            std::uint8_t* forward = bytes + 2 * (row * picture::k_pixel_bytes + plane) * picture::k_line_bytes;
            for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
                forward[x] = pixels[x * picture::k_pixel_bytes + plane];
            }
        }
    }
    for (std::size_t index = 0; index < picture::k_line_count; ++index) {
        const std::uint8_t* forward = bytes + 2 * index * picture::k_line_bytes;
        std::uint8_t* backward = bytes + (2 * index + 1) * picture::k_line_bytes;
        for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
            backward[x] = forward[picture::k_line_bytes - 1 - x];
        }
        std::uint8_t lowest = 255;
        std::uint8_t highest = 0;
        for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
            lowest = std::min(lowest, forward[x]);
            highest = std::max(highest, forward[x]);
        }
        // One flag serves both directions, because reversing a line does not change its lowest or
        // highest byte.
        flat[index] = highest - lowest <= k_flat_line_range ? 1 : 0;
        // The middle is the same bytes either way round, so the reversed
        // line's runs are the forward line's, back to front.
        std::uint8_t* profile = profiles + 2 * index * k_profile_bytes;
        std::uint8_t* reversed_profile = profile + k_profile_bytes;
        for (std::size_t run = 0; run < k_profile_bytes; ++run) {
            unsigned sum = 0;
            for (std::size_t x = 0; x < k_profile_run; ++x) {
                sum += forward[k_middle_start + run * k_profile_run + x];
            }
            // Adding half a run before dividing rounds the mean to the nearest level instead of
            // down. A mean of bytes cannot exceed 255, so the cast loses nothing.
            profile[run] = static_cast<std::uint8_t>((sum + k_profile_run / 2) / k_profile_run);
            reversed_profile[k_profile_bytes - 1 - run] = profile[run];
        }
    }
}

}  // namespace

ReceivedLines::ReceivedLines(std::span<const std::uint8_t> picture)
    : m_bytes(2 * picture::k_line_count * picture::k_line_bytes),
      m_flat(picture::k_line_count),
      m_profiles(2 * picture::k_line_count * k_profile_bytes) {
    // take_lines reads at fixed positions without checking bounds, so a wrong size has to be
    // refused before it runs.
    if (picture.size() != picture::k_file_bytes) {
        throw std::invalid_argument("ReceivedLines: a picture holds 245,778 bytes");
    }
    take_lines(picture, m_bytes.data(), m_flat.data(), m_profiles.data());
}

// A key can only reorder and mirror lines. If the first line reads the same both ways and every
// other line equals it, neither changes a byte; checking the mirror of the first line therefore
// covers them all.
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
