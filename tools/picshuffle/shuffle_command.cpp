/*
 * Carries one shuffle from the names on the command line to the written output. The output's name
 * and target are checked before the key or the input is read, and the write is the last step, so a
 * bad key or input leaves an existing output untouched.
 */
#include "tools/picshuffle/shuffle_command.h"

#include "common/picture_layout.h"
#include "platform/host/output_target.h"
#include "common/shuffle_key.h"
#include "tools/libraries/tool_support/host_files.h"
#include "tools/libraries/tool_support/output_line.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace tools {

namespace {

// first() needs at least a full header in `input.bytes`, whatever the input's kind, because the
// span is taken before the kind is tested. The kind then decides whether those bytes count as a
// TGA header: a picture with descriptor 0x20 gives true, an image gives false.
bool stores_top_row_first(const InputPicture& input) {
    const auto header = std::span(input.bytes).first(common::picture::k_header_bytes);
    return input.kind == InputKind::picture && is_tga_picture_header(header) &&
           (header[17] & k_top_origin_bit) != 0;
}

}  // namespace

void run_shuffle(const ShuffleRequest& request, std::ostream& warnings) {
    const std::string operation = "writing the output picture";
    const OutputKind output_kind = output_kind_for(request.output, OutputContent::shuffled, operation);
    const auto output_path = host_path(request.output);
    const auto key_path = host_path(request.key);
    const auto input_path = host_path(request.input);
    // A key is irreplaceable: an output naming it is a slip of the keyboard;
    // one naming the input would lose the original photo.
    platform::ProtectedFiles kept;
    // Both files must be listed before check_output_target() runs, as it compares the output with
    // what `kept` holds by then.
    kept.add("the key file", key_path.host);
    kept.add("the input picture", input_path.host);
    platform::check_output_target(output_path, kept, operation);
    const common::ShuffleKey key = common::read_key(key_path, request.key);
    const InputPicture input = read_input_picture(input_path, "the input picture", request.rules);
    if (stores_top_row_first(input)) {
        write_line(warnings, "picshuffle: warning: " + request.input +
                                 " stores its top row first (TGA descriptor 0x20). Sent as an image, the shuffled "
                                 "picture");
        write_line(warnings, "comes back bottom row first and will not restore. Shuffle the image itself instead");
        write_line(warnings, "(picshuffle KEY IMAGE.png OUT.png), or make the picture with 'picconv from-png'.");
    }
    // The input's kind goes along with the output's, since the shuffled bytes are still laid out
    // as the input's were.
    write_output_picture(output_path, common::shuffle_picture(input.bytes, key), input.kind, "the input picture",
                         output_kind, operation);
}

}  // namespace tools
