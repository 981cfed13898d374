/*
 * Takes a shuffled picture from its input file to a restored output file. restore_file() reads it,
 * calls the restorer it was given, encodes the result in memory and only then writes.
 * restore_received_picture() adds repairs for pictures that came through a receiver: it corrects
 * the start row, then the timing within rows, then reorders the lines, and last rebuilds lines
 * that were lost. Nothing is kept between calls.
 */
#include "tools/picshuffle/restore.h"

#include <algorithm>

#include "tools/libraries/key_recognition/start_offset.h"
#include "tools/libraries/receiver_timing/damaged_rows.h"
#include "tools/libraries/receiver_timing/lost_lines.h"
#include "tools/libraries/receiver_timing/timing_estimate.h"
#include "tools/libraries/receiver_timing/timing_undo.h"
#include "tools/libraries/tool_support/host_files.h"

namespace tools {

std::vector<std::uint8_t> restore_picture(std::span<const std::uint8_t> shuffled, const common::ShuffleKey& key) {
    return common::apply_key(shuffled, key, common::KeyDirection::restore);
}

RestoredPicture restore_received_picture(std::span<const std::uint8_t> shuffled, const common::ShuffleKey& key,
                                         Alignment alignment, const key_recognition::ReceivedLines* as_received) {
    // No search and no repair: the lines are only moved back, and both texts stay empty.
    if (alignment == Alignment::exact) {
        return {restore_picture(shuffled, key), {}, {}};
    }
    // First which row each received row is, then where in it each pixel.
    const int rows_late = as_received != nullptr
                              ? key_recognition::find_start_offset(*as_received, key)
                              : key_recognition::find_start_offset(key_recognition::ReceivedLines(shuffled), key);
    // A copy even when nothing is late, since the timing step may replace it and `shuffled`
    // belongs to the caller.
    std::vector<std::uint8_t> received = rows_late == 0 ? std::vector<std::uint8_t>(shuffled.begin(), shuffled.end())
                                                        : key_recognition::with_start_undone(shuffled, rows_late);
    // Needs the start already undone: the key speaks of row positions, which hold only once each
    // row is back in its place.
    const receiver_timing::ReceiverTiming timing = receiver_timing::estimate_timing(received, key);
    if (!timing.is_zero()) {
        received = receiver_timing::undo_timing(received, timing);
    }
    std::vector<std::uint8_t> restored = restore_picture(received, key);
    // The lines of the rows never received: the first ones sent after an
    // early start, the last ones after a late start or a reception cut
    // short. A few are rebuilt; a longer loss is left as it came.
    const long first_received = std::max(0, rows_late);
    // With `rows_late` 2, `first_received` is 2 and rows 0 and 1 count as never received. With -2
    // it is 0, and the two highest row numbers are missing instead.
    const long last_received = static_cast<long>(common::picture::k_height) - 1 + std::min(0, rows_late);
    const std::size_t cut_short = receiver_timing::rows_cut_short(received);
    // Past this limit, low rows are not marked as lost here; rows above `last_received` still are.
    const bool rebuild_cut = cut_short <= receiver_timing::k_longest_rebuilt_run;
    receiver_timing::LostLines lost{};
    bool any_lost = false;
    for (std::size_t n = 0; n < common::picture::k_line_count; ++n) {
        // Restored line n was taken from received line key.destination[n], and a row holds one
        // line for each byte of a pixel. With 3 bytes to a pixel, destinations 6, 7 and 8 all give
        // row 2. `lost` is indexed by the restored line, as rebuilding works on the restored
        // picture.
        const long row = key.destination[n] / static_cast<long>(common::picture::k_pixel_bytes);
        if (row > last_received || (rebuild_cut && (row < first_received || row < static_cast<long>(cut_short)))) {
            lost[n] = receiver_timing::k_whole_line;
            any_lost = true;
        }
    }
    std::size_t rebuilt = any_lost ? receiver_timing::rebuild_lost_lines(restored, lost) : 0;
    // Rows the air ruined: a fade, a stamp.
    receiver_timing::DamagedRows damaged = receiver_timing::find_damaged_rows(restored, key, cut_short);
    if (damaged.rows_rebuilt > 0) {
        rebuilt += receiver_timing::rebuild_lost_lines(restored, damaged.lost);
    }
    // A cut too long to rebuild is reported as lost; a short one was handled with the rebuilt
    // lines.
    if (!rebuild_cut) {
        damaged.rows_lost += cut_short;
    }
    std::vector<std::string> said;
    // The order here is the order in the message. Empty parts are dropped, so a picture that
    // needed nothing gives an empty text.
    for (std::string part : {key_recognition::describe_start(rows_late), receiver_timing::describe(timing),
                             rebuilt == 0 ? std::string() : std::to_string(rebuilt) + " lines rebuilt",
                             damaged.rows_lost == 0 ? std::string()
                                                    : std::to_string(damaged.rows_lost) + " rows lost, left as received"}) {
        if (!part.empty()) {
            said.push_back(std::move(part));
        }
    }
    std::string undone;
    for (const std::string& part : said) {
        undone += (undone.empty() ? "" : "; ") + part;
    }
    // The note in the middle is left empty for the caller to fill.
    return {std::move(restored), {}, undone};
}

// Belongs before restore_file(), which replaces the output without checking it again.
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
        // Comes first so that an output name of a refused kind costs no reading or restoring.
        const OutputKind output_kind = output_kind_for(output.path.dos, OutputContent::restored, output.operation);
        const InputPicture shuffled = read_input_picture(
            input.path, input.name, {.image_size = ImageSize::received, .short_input = input.short_input},
            input.what_fits);
        RestoredPicture restored = restorer(shuffled.bytes, input.name);
        // Encoding stays inside the try, so a refusal here is the picture's own and the output
        // file is still untouched. The note and alignment are set after it, which leaves them
        // empty in a refused outcome.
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
