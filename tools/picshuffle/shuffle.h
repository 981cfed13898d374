#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/key_file.h"
#include "platform/dos_path.h"
#include "tools/tool_support/picture_layout.h"

namespace tools {

// A key as the shuffler applies it: plain line n goes to line index
// destination[n], reversed when reversed[n] is set.
struct ShuffleKey {
    std::array<std::uint16_t, picture::k_line_count> destination{};
    std::array<bool, picture::k_line_count> reversed{};
};

// Derives the shuffle from what the key file reader gives: the line
// permutation is the inverse of the inverse table (destination[inv[v]] = v),
// and a line is reversed when its flag is 1 (any other value leaves it as
// it is, as the restorer does). Fails with "Illegal function call" when the
// inverse table is not a permutation of 0..767; `key_name` names the key.
ShuffleKey shuffle_key_from(const common::KeyFileContents& contents, std::string_view key_name);

// Which way a key moves the lines: from the plain picture to the shuffled
// one, or back.
enum class KeyDirection { shuffle, restore };

// `picture` with its lines moved by the key: shuffling puts line n at line
// index destination[n], reversed when reversed[n]; restoring takes line n
// from there, so each direction undoes the other. The 18-byte header is
// copied. `picture` must hold exactly picture::k_file_bytes bytes.
std::vector<std::uint8_t> apply_key(std::span<const std::uint8_t> picture, const ShuffleKey& key,
                                    KeyDirection direction);

// The shuffled picture: apply_key() in the shuffling direction.
std::vector<std::uint8_t> shuffle_picture(std::span<const std::uint8_t> picture, const ShuffleKey& key);

// What to do with an input file shorter than a picture.
enum class ShortInput { refuse, pad_with_zeros };

// Reads the first picture::k_file_bytes bytes of a picture file; bytes
// beyond them (a TGA footer) are dropped. A shorter file fails with
// "Picture too short", or with `pad_with_zeros` reads as if zeros followed.
std::vector<std::uint8_t> load_picture(const platform::ResolvedPath& path, ShortInput short_input);

}  // namespace tools
