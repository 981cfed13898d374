#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/shuffle_key.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_path.h"
#include "platform/host/output_target.h"
#include "tools/libraries/key_recognition/received_lines.h"
#include "tools/libraries/picture_io/picture_io.h"

namespace tools {

// The plain picture of a shuffled one, as picmend restores it with the same
// key: the 18-byte header copied, and restored line n taken from line
// key.destination[n] of `shuffled`, reversed when key.reversed[n]. Undoes
// common::shuffle_picture(). `shuffled` must hold exactly common::picture::k_file_bytes
// bytes (picture_from_file() makes a file so).
std::vector<std::uint8_t> restore_picture(std::span<const std::uint8_t> shuffled, const common::ShuffleKey& key);

// Checks, before any work, that the restored picture may replace `output`
// (see platform::check_output_target): never `input`, nor one of `keys`.
void check_restored_output(const platform::ProtectedFiles& keys, const platform::ResolvedPath& input,
                           const platform::ResolvedPath& output);

// Whether a restore first undoes the receiver's timing error that it finds
// (receiver_timing::estimate_timing), or moves the lines back as they came.
enum class Alignment { undo_receiver_timing, exact };

// What restoring one shuffled picture gave: the restored picture, a note
// for the user (such as which key restored it; empty for none), and what
// was undone of the receiver's timing ("aligned: 2.0 px late"; empty when
// nothing was).
struct RestoredPicture {
    std::vector<std::uint8_t> picture;
    std::string note;
    std::string aligned;
};

// `shuffled` restored with `key`: with Alignment::exact, or when no timing
// error is found (a picture received byte for byte), exactly as
// restore_picture() restores it; else with what was found undone first: a
// receiver's start some rows late or early (key_recognition::
// find_start_offset), then its timing error within the rows; and the lines
// of rows never received rebuilt from their neighbours. `aligned` says all
// of it: "started 2 rows late; aligned: 2.0 px late; 6 lines rebuilt".
// `as_received`, when given, holds the lines of `shuffled` already taken
// (by the recognition of its key).
RestoredPicture restore_received_picture(std::span<const std::uint8_t> shuffled, const common::ShuffleKey& key,
                                         Alignment alignment,
                                         const key_recognition::ReceivedLines* as_received = nullptr);

// Restores one shuffled picture (its 245,778 bytes in file order; `name`
// names its file in messages) with the key it was given or finds. Throws
// platform::DosError to refuse the picture: the error says why.
using PictureRestorer =
    std::function<RestoredPicture(std::span<const std::uint8_t> shuffled, std::string_view name)>;

// The shuffled file a restore reads, and how its messages name it.
struct RestoreInput {
    platform::ResolvedPath path;
    std::string name;            // "reading `name`": "the input picture", or a received file's name
    std::string_view what_fits;  // what a file too large is far larger than: "a received picture or image"
    ShortInput short_input = ShortInput::refuse;
};

// The file a restore writes, and the operation its messages name.
struct RestoreOutput {
    platform::ResolvedPath path;
    std::string operation;  // "writing the restored picture"
};

// What became of one restore: the restored picture written, with the
// restorer's note and what it aligned; or nothing written, and the refusal
// that says why.
struct RestoreOutcome {
    std::string note;
    std::string aligned;
    std::optional<platform::DosError> refusal;
};

// One picture's whole way, for a picture named on the command line and for
// each file a watch receives: the output's kind is told by its name (a PNG
// image when it ends in .png, a JPEG image for a JPEG name, another image
// format's name refused, else a picture), `input` is read into a picture (a
// picture file, or a PNG, JPEG or BMP image told by its content), `restorer` restores it, and `output` is replaced with the result
// once it is complete. A refusal on the way (the name, the input, the
// restorer's) is the outcome's; a write that fails throws. `output` has been
// checked already (check_restored_output(), or the watch's own check).
RestoreOutcome restore_file(const RestoreInput& input, const RestoreOutput& output,
                            const PictureRestorer& restorer);

}  // namespace tools
