/*
 * Turns the tables of a key file into a line-by-line plan, applies that plan to a picture, and
 * reads pictures from disk. shuffle_key_from() inverts the key's table once, so shuffle_picture()
 * can look up each plain line's place directly. load_picture() returns exactly the size that
 * shuffle_picture() insists on.
 */
#include "tools/picshuffle/shuffle.h"

#include <stdexcept>
#include <string>

#include "platform/dos_error.h"
#include "platform/dos_messages.h"
#include "tools/tool_support/host_files.h"
#include "tools/tool_support/tool_messages.h"

namespace tools {

ShuffleKey shuffle_key_from(const common::KeyFileContents& contents, std::string_view key_name) {
    // This has to come before the loop: it makes every entry a usable index and every plain line
    // occur once, so no destination is left at its initial 0.
    common::check_inverse_permutation(contents.permutation_table, key_name);
    ShuffleKey key;
    for (std::size_t shuffled = 0; shuffled < picture::k_line_count; ++shuffled) {
        const auto plain = static_cast<std::size_t>(contents.permutation_table[shuffled]);
        key.destination[plain] = static_cast<std::uint16_t>(shuffled);
    }
    for (std::size_t plain = 0; plain < picture::k_line_count; ++plain) {
        key.reversed[plain] = contents.mirror_flags[plain] == 1;
    }
    return key;
}

std::vector<std::uint8_t> shuffle_picture(std::span<const std::uint8_t> picture, const ShuffleKey& key) {
    if (picture.size() != picture::k_file_bytes) {
        throw std::invalid_argument("shuffle_picture: a picture holds 245,778 bytes");
    }
    // The copy carries the header over. Lines are read from `picture`, so one already overwritten
    // in the result is never used as a source.
    std::vector<std::uint8_t> shuffled(picture.begin(), picture.end());
    for (std::size_t plain = 0; plain < picture::k_line_count; ++plain) {
        const std::size_t destination = key.destination[plain];
        for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
            // In a reversed line, x = 0 takes the line's last byte and the last x takes byte 0.
            const std::size_t source_x = key.reversed[plain] ? picture::k_line_bytes - 1 - x : x;
            shuffled[picture::line_byte_offset(destination, x)] =
                picture[picture::line_byte_offset(plain, source_x)];
        }
    }
    return shuffled;
}

std::vector<std::uint8_t> load_picture(const platform::ResolvedPath& path, ShortInput short_input) {
    FilePrefix prefix = read_file_prefix(path, picture::k_file_bytes, "reading the input picture");
    if (prefix.bytes.size() < picture::k_file_bytes) {
        if (short_input == ShortInput::refuse) {
            throw platform::DosError(
                messages::k_short_picture, "reading the input picture",
                platform::describe_path(path.dos, path.host.string()) + " holds " +
                    std::to_string(prefix.bytes.size()) + " bytes; a picture holds " +
                    std::to_string(picture::k_file_bytes) + " (--pad reads the missing bytes as zeros)");
        }
        prefix.bytes.resize(picture::k_file_bytes, 0);
    }
    // A member is not moved implicitly on return; std::move spares copying the whole picture.
    return std::move(prefix.bytes);
}

}  // namespace tools
