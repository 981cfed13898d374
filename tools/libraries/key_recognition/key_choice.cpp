/*
 * Turns the recogniser's verdict on a received picture into a key index and a message for the
 * user, or into an error when no key wins. The picture is judged as received first; only if no key
 * fits is it judged again with its start moved by a few rows. The directory's names and keys are
 * parallel, so one index serves both, as well as the recogniser's figures.
 */
#include "tools/libraries/key_recognition/key_choice.h"

#include <cstdio>

#include "platform/core/dos_error.h"
#include "tools/libraries/key_recognition/key_fingerprint.h"
#include "tools/libraries/key_recognition/start_offset.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools::key_recognition {

namespace {

// Fixed-point text rounded to `digits` places, so 28.34 with 1 digit becomes "28.3"; snprintf cuts
// off anything beyond 31 characters.
std::string decimal(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// The key as the user is told of it: its file name and its fingerprint.
std::string key_named(const KeyDirectory& directory, std::size_t index) {
    return directory.names[index] + " " + key_fingerprint(directory.keys[index]);
}

}  // namespace

KeyChoice choose_key(const KeyRecogniser& recogniser, std::span<const std::uint8_t> received,
                     const KeyDirectory& directory) {
    return choose_key(recogniser, ReceivedLines(received), received, directory);
}

// `lines` must come from the same bytes as `received`: the first attempt reads the lines, the
// shifted ones start from the raw bytes. The directory must hold a key, which read_key_directory
// ensures by throwing when it finds none.
KeyChoice choose_key(const KeyRecogniser& recogniser, const ReceivedLines& lines,
                     std::span<const std::uint8_t> received, const KeyDirectory& directory) {
    const Recognition recognition = recogniser.recognise(lines, directory.keys);
    const std::string& best_name = directory.names[recognition.best];
    switch (recognition.verdict) {
    case Verdict::key_found:
        return {recognition.best,
                "restored with " + key_named(directory, recognition.best) + " (margin " + decimal(recognition.margin, 1) + ")"};
    case Verdict::same_under_every_key:
        return {recognition.best, "restored with " + key_named(directory, recognition.best) + " (a flat picture: every key restores it alike)"};
    case Verdict::no_key_fits:
        break;
    }
    // A receiver that started a few rows late or early hides every key:
    // each offset is tried in turn, nearest first.
    for (int rows = 1; rows <= k_largest_start_offset; ++rows) {
        // The order is 1, -1, 2, -2 and so on, and the first offset with a clear winner ends the
        // search, even if a later one might have a larger margin.
        for (const int rows_late : {rows, -rows}) {
            const Recognition moved = recogniser.recognise(with_start_undone(received, rows_late), directory.keys);
            // Only a clear winner counts here; any other verdict moves on to the next offset.
            if (moved.verdict == Verdict::key_found) {
                return {moved.best, "restored with " + key_named(directory, moved.best) + " (margin " +
                                        decimal(moved.margin, 1) + ")"};
            }
        }
    }
    // The figures reported are those of the picture as received, not of a shifted attempt. Without
    // a runner-up there is no second name to give, so the nearest wrong figure stands in.
    const std::string next =
        recognition.runner_up
            ? directory.names[*recognition.runner_up] + " (" +
                  decimal(recognition.figures[*recognition.runner_up], 2) + ")"
            : "a random key (" + decimal(recognition.nearest_wrong_figure, 2) + ")";
    throw platform::DosError(messages::k_no_key_fits, "",
                             "best " + best_name + " (" + decimal(recognition.figures[recognition.best], 2) +
                                 "), next " + next);
}

}  // namespace tools::key_recognition
