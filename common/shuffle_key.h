#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/key_file.h"
#include "common/picture_layout.h"
#include "platform/core/dos_path.h"

namespace common {

// A key as the shuffler applies it: plain line n goes to line index
// destination[n], reversed when reversed[n] is set.
struct ShuffleKey {
    std::array<std::uint16_t, common::picture::k_line_count> destination{};
    std::array<bool, common::picture::k_line_count> reversed{};
};

// Derives the shuffle from what the key file reader gives: the line
// permutation is the inverse of the inverse table (destination[inv[v]] = v),
// and a line is reversed when its flag is 1 (any other value leaves it as
// it is, as the restorer does). Fails with "Illegal function call" when the
// inverse table is not a permutation of 0..767; `key_name` names the key.
ShuffleKey shuffle_key_from(const common::KeyFileContents& contents, std::string_view key_name);

// Reads a key file as picmend does and takes it only when it is sound:
// every item a whole number, the flags 0 or 1, both tables permutations of 0
// to 767, each the other's inverse. A damaged key fails with "Illegal
// function call", naming its first bad item and the item's line; `key_name`
// names the key in the other messages.
ShuffleKey read_key(const platform::ResolvedPath& key_path, std::string_view key_name);

// Which way a key moves the lines: from the plain picture to the shuffled
// one, or back.
enum class KeyDirection { shuffle, restore };

// `picture` with its lines moved by the key: shuffling puts line n at line
// index destination[n], reversed when reversed[n]; restoring takes line n
// from there, so each direction undoes the other. The 18-byte header is
// copied. `picture` must hold exactly common::picture::k_file_bytes bytes.
std::vector<std::uint8_t> apply_key(std::span<const std::uint8_t> picture, const ShuffleKey& key,
                                    KeyDirection direction);

// The shuffled picture: apply_key() in the shuffling direction.
std::vector<std::uint8_t> shuffle_picture(std::span<const std::uint8_t> picture, const ShuffleKey& key);

}  // namespace common
