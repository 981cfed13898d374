/*
 * Turns the tables of a key file into a map of line moves and applies it to a whole picture in
 * memory. A key is read and checked first, then its permutation is inverted, and apply_key()
 * copies each of the 768 lines to its new place. One loop serves both directions by swapping
 * source and target.
 */
#include "common/shuffle_key.h"

#include <stdexcept>
#include <string>

#include "platform/core/vector_clones.h"

namespace common {

ShuffleKey shuffle_key_from(const common::KeyFileContents& contents, std::string_view key_name) {
    common::check_inverse_permutation(contents.inverse_permutation, key_name);
    ShuffleKey key;
    for (std::size_t shuffled = 0; shuffled < picture::k_line_count; ++shuffled) {
        const auto plain = static_cast<std::size_t>(contents.inverse_permutation[shuffled]);
        key.destination[plain] = static_cast<std::uint16_t>(shuffled);
    }
    for (std::size_t plain = 0; plain < picture::k_line_count; ++plain) {
        key.reversed[plain] = contents.mirror_flags[plain] == 1;
    }
    return key;
}

ShuffleKey read_key(const platform::ResolvedPath& key_path, std::string_view key_name) {
    const KeyFileContents contents = common::read_key_file(key_path);
    common::refuse_damaged_key(contents, key_path);
    return shuffle_key_from(contents, key_name);
}

PLATFORM_VECTOR_CLONES
std::vector<std::uint8_t> apply_key(std::span<const std::uint8_t> picture, const ShuffleKey& key,
                                    KeyDirection direction) {
    // The loops below walk raw pointers without bounds checks and rely on this exact size.
    if (picture.size() != picture::k_file_bytes) {
        throw std::invalid_argument("apply_key: a picture holds 245,778 bytes");
    }
    // The full copy supplies the header; the lines in it are all overwritten, since the
    // destinations form a permutation.
    std::vector<std::uint8_t> moved(picture.begin(), picture.end());
    // A line's bytes lie k_pixel_bytes apart; a mirrored line is walked
    // from its other end.
    constexpr auto stride = static_cast<std::ptrdiff_t>(picture::k_pixel_bytes);
    // Signed, so that x times a negative step counts backwards.
    constexpr auto last = static_cast<std::ptrdiff_t>(picture::k_line_bytes - 1);
    for (std::size_t plain = 0; plain < picture::k_line_count; ++plain) {
        const std::size_t shuffled = key.destination[plain];
        const std::ptrdiff_t shuffled_step = key.reversed[plain] ? -stride : stride;
        const auto plain_start = static_cast<std::ptrdiff_t>(picture::line_byte_offset(plain, 0));
        const auto shuffled_start = static_cast<std::ptrdiff_t>(
            picture::line_byte_offset(shuffled, key.reversed[plain] ? picture::k_line_bytes - 1 : 0));
        const std::uint8_t* from = picture.data() + (direction == KeyDirection::shuffle ? plain_start : shuffled_start);
        std::uint8_t* to = moved.data() + (direction == KeyDirection::shuffle ? shuffled_start : plain_start);
        const std::ptrdiff_t from_step = direction == KeyDirection::shuffle ? stride : shuffled_step;
        const std::ptrdiff_t to_step = direction == KeyDirection::shuffle ? shuffled_step : stride;
        for (std::ptrdiff_t x = 0; x <= last; ++x) {
            to[x * to_step] = from[x * from_step];
        }
    }
    return moved;
}

std::vector<std::uint8_t> shuffle_picture(std::span<const std::uint8_t> picture, const ShuffleKey& key) {
    return apply_key(picture, key, KeyDirection::shuffle);
}

}  // namespace common
