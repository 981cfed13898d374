#include "tools/picshuffle/restore.h"

#include "tools/libraries/receiver_timing/timing_estimate.h"
#include "tools/libraries/receiver_timing/timing_undo.h"
#include "tools/libraries/tool_support/host_files.h"

namespace tools {

std::vector<std::uint8_t> restore_picture(std::span<const std::uint8_t> shuffled, const common::ShuffleKey& key) {
    return common::apply_key(shuffled, key, common::KeyDirection::restore);
}

RestoredPicture restore_received_picture(std::span<const std::uint8_t> shuffled, const common::ShuffleKey& key,
                                         Alignment alignment) {
    if (alignment == Alignment::exact) {
        return {restore_picture(shuffled, key), {}, {}};
    }
    const receiver_timing::ReceiverTiming timing = receiver_timing::estimate_timing(shuffled, key);
    if (timing.is_zero()) {
        return {restore_picture(shuffled, key), {}, {}};
    }
    return {restore_picture(receiver_timing::undo_timing(shuffled, timing), key), {}, receiver_timing::describe(timing)};
}

void check_restored_output(const platform::ProtectedFiles& keys, const platform::ResolvedPath& input,
                           const platform::ResolvedPath& output) {
    platform::ProtectedFiles kept = platform::ProtectedFiles::on_top_of(keys);
    kept.add("the input picture", input.host);
    platform::check_output_target(output, kept, "writing the restored picture");
}

RestoreOutcome restore_file(const RestoreInput& input, const RestoreOutput& output,
                            const PictureRestorer& restorer) {
    RestoreOutcome outcome;
    std::vector<std::uint8_t> file;
    try {
        const OutputKind output_kind = output_kind_for(output.path.dos, OutputContent::restored, output.operation);
        const InputPicture shuffled = read_input_picture(
            input.path, input.name, {.image_size = ImageSize::received, .short_input = input.short_input},
            input.what_fits);
        RestoredPicture restored = restorer(shuffled.bytes, input.name);
        file = output_file_of(std::move(restored.picture), shuffled.kind, input.name, output_kind);
        outcome.note = std::move(restored.note);
        outcome.aligned = std::move(restored.aligned);
    } catch (const platform::DosError& refusal) {
        outcome.refusal = refusal;
        return outcome;
    }
    // Past the refusals: a write that fails is no fault of the picture, and
    // ends a watch as it ends a one-picture run.
    write_file_atomically(output.path, file, output.operation);
    return outcome;
}

}  // namespace tools
