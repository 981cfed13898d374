#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/dos_path.h"
#include "platform/host/output_target.h"
#include "common/shuffle_key.h"
#include "tools/libraries/picture_io/picture_io.h"

namespace tools {

// The plain picture of a shuffled one, as picmend restores it with the same
// key: the 18-byte header copied, and restored line n taken from line
// key.destination[n] of `shuffled`, reversed when key.reversed[n]. Undoes
// common::shuffle_picture(). `shuffled` must hold exactly common::picture::k_file_bytes
// bytes (read_input_picture() reads a file so).
std::vector<std::uint8_t> restore_picture(std::span<const std::uint8_t> shuffled, const common::ShuffleKey& key);

// Checks, before any work, that the restored picture may replace `output`
// (see platform::check_output_target): never `input`, nor one of `keys`.
void check_restored_output(const platform::ProtectedFiles& keys, const platform::ResolvedPath& input,
                           const platform::ResolvedPath& output);

// Restores the picture file `input` (or a PNG or JPEG image of the shuffled
// picture, told by its content) with `key` into `output`, which is replaced
// only once it is complete: a PNG image when its name ends in .png, a JPEG
// name refused, else a picture. A short input is refused or padded as
// `short_input` says. `output` has been checked by check_restored_output().
void restore_file(const common::ShuffleKey& key, const platform::ResolvedPath& input,
                  const platform::ResolvedPath& output, ShortInput short_input);

// The key to restore a shuffled picture with, chosen once the picture is
// read; it may throw platform::DosError to refuse the picture.
using KeyForPicture = std::function<const common::ShuffleKey&(std::span<const std::uint8_t> shuffled)>;

// restore_file() with the key that `key_for` chooses for the input; when it
// refuses, nothing is written.
void restore_file(const KeyForPicture& key_for, const platform::ResolvedPath& input,
                  const platform::ResolvedPath& output, ShortInput short_input);

}  // namespace tools
