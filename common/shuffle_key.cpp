#include "common/shuffle_key.h"

#include <stdexcept>
#include <string>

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

std::vector<std::uint8_t> apply_key(std::span<const std::uint8_t> picture, const ShuffleKey& key,
                                    KeyDirection direction) {
    if (picture.size() != picture::k_file_bytes) {
        throw std::invalid_argument("apply_key: a picture holds 245,778 bytes");
    }
    std::vector<std::uint8_t> moved(picture.begin(), picture.end());
    for (std::size_t plain = 0; plain < picture::k_line_count; ++plain) {
        const std::size_t shuffled = key.destination[plain];
        for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
            const std::size_t shuffled_x = key.reversed[plain] ? picture::k_line_bytes - 1 - x : x;
            const std::size_t plain_offset = picture::line_byte_offset(plain, x);
            const std::size_t shuffled_offset = picture::line_byte_offset(shuffled, shuffled_x);
            if (direction == KeyDirection::shuffle) {
                moved[shuffled_offset] = picture[plain_offset];
            } else {
                moved[plain_offset] = picture[shuffled_offset];
            }
        }
    }
    return moved;
}

std::vector<std::uint8_t> shuffle_picture(std::span<const std::uint8_t> picture, const ShuffleKey& key) {
    return apply_key(picture, key, KeyDirection::shuffle);
}

}  // namespace common
