// picshuffle: writes the shuffled picture for a key, the one that picmend
// with the same key turns back into the input; with --restore, turns a
// shuffled picture back as picmend does, or every picture that comes into a
// receive folder.
#include "common/key_file.h"
#include "platform/output_target.h"
#include "tools/picshuffle/receive_folder.h"
#include "tools/picshuffle/restore.h"
#include "tools/picshuffle/shuffle.h"
#include "tools/tool_support/command_line.h"
#include "tools/tool_support/host_files.h"

namespace {

constexpr std::string_view k_description =
    "\n"
    "Shuffles a picture for a key, so that picmend with the same key restores it\n"
    "byte for byte; with --restore, restores a shuffled picture as picmend does.\n"
    "\n"
    "  KEYFILE  a key file as permforge writes it\n"
    "  INPUT    the plain picture (the shuffled one with --restore): an 18-byte\n"
    "           header and 256 rows of 960 bytes (245,778 bytes, an uncompressed\n"
    "           320 x 256 TGA file); bytes beyond them, such as a TGA footer, are\n"
    "           dropped\n"
    "  OUTPUT   the shuffled (restored) picture, replaced only once it is complete\n"
    "\n"
    "Line n (plane n mod 3 of row n / 3, 320 bytes) of INPUT goes to the place\n"
    "that the key's permutation gives it, reversed when its mirror flag is 1;\n"
    "--restore puts every line back. The header is copied unchanged.\n"
    "\n"
    "A receive folder: with --watch, every picture that an SSTV program saves\n"
    "into DIR (closed after writing, or moved in) is restored to\n"
    "OUTDIR/<stem>.restored.png (rx0042.png gives rx0042.restored.png; a later\n"
    "file of the same stem replaces it), with one line on standard output:\n"
    "\"NAME -> PATH\". A file that is not a picture or of the wrong size is\n"
    "skipped with one line on standard error; received files are never changed,\n"
    "and names beginning with a dot are left alone. OUTDIR may not be DIR or lie\n"
    "inside it. Ctrl-C (SIGINT) or SIGTERM ends the watch once the picture in\n"
    "progress is written; it prints the count and exits with status 0.\n"
    "\n"
    "Options:\n"
    "  --restore       restore INPUT instead of shuffling it: the same picture as\n"
    "                  picmend makes with the same key, byte for byte\n"
    "  --pad           read a shorter INPUT as if zero bytes followed it\n"
    "  --watch DIR     with --restore: restore every picture that comes into DIR\n"
    "  --into OUTDIR   with --watch: the folder for the restored pictures\n"
    "  --existing      with --watch: restore the files already in DIR too\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 done (or the watch stopped by a signal), 1 failed, 2 bad\n"
    "command line.\n";

// Which of its jobs picshuffle was asked for; fails with a UsageError for
// options that do not go together.
enum class Job { shuffle, restore, watch };

Job job_of(const tools::CommandLine& command_line) {
    const bool restoring = command_line.has_option("--restore");
    const bool watching = command_line.value("--watch").has_value();
    const bool watch_options = command_line.value("--into") || command_line.has_option("--existing");
    if (watching && !restoring) {
        throw tools::UsageError("--watch restores: give --restore with it");
    }
    if (!watching && watch_options) {
        throw tools::UsageError("--into and --existing go with --watch");
    }
    if (!watching) {
        if (command_line.operands.size() != 3) {
            throw tools::UsageError("missing operand: 3 expected, " + std::to_string(command_line.operands.size()) +
                                    " given");
        }
        return restoring ? Job::restore : Job::shuffle;
    }
    if (command_line.operands.size() != 1) {
        throw tools::UsageError("--watch takes one operand, the key file; " +
                                std::to_string(command_line.operands.size()) + " given");
    }
    if (!command_line.value("--into")) {
        throw tools::UsageError("--watch needs --into OUTDIR, the folder for the restored pictures");
    }
    if (command_line.has_option("--pad")) {
        throw tools::UsageError("--pad does not go with --watch: a short received file is skipped");
    }
    return Job::watch;
}

}  // namespace

int main(int argc, char** argv) {
    const tools::ToolDescription tool{
        .name = "picshuffle",
        .usage = "picshuffle [--pad] KEYFILE INPUT OUTPUT\n"
                 "       picshuffle --restore [--pad] KEYFILE INPUT OUTPUT\n"
                 "       picshuffle --restore KEYFILE --watch DIR --into OUTDIR [--existing]",
        .description = k_description,
        .options = {"--pad", "--restore", "--existing"},
        .operand_counts = {1, 3},
        .value_options = {"--watch", "--into"},
    };
    return tools::run_tool(tool, argc, argv, [](const tools::CommandLine& command_line) {
        const Job job = job_of(command_line);
        const auto key_path = tools::host_path(command_line.operands[0]);
        if (job == Job::watch) {
            const tools::ShuffleKey key = tools::read_key(key_path, command_line.operands[0]);
            tools::watch_receive_folder(
                {*command_line.value("--watch"), *command_line.value("--into"), key_path.host},
                command_line.has_option("--existing") ? tools::ExistingFiles::restore : tools::ExistingFiles::leave,
                [&key](std::span<const std::uint8_t> received, std::string_view) {
                    return tools::RestoredPicture{tools::restore_picture(received, key), {}};
                });
            return;
        }
        const auto input_path = tools::host_path(command_line.operands[1]);
        const auto output_path = tools::host_path(command_line.operands[2]);
        const auto short_input = command_line.has_option("--pad") ? tools::ShortInput::pad_with_zeros
                                                                  : tools::ShortInput::refuse;
        // A key is irreplaceable: an output naming it is a slip of the keyboard.
        if (job == Job::restore) {
            platform::check_output_target(output_path, {{"the key file", key_path.host}},
                                          "writing the restored picture");
            tools::restore_file(tools::read_key(key_path, command_line.operands[0]), input_path, output_path,
                                short_input);
            return;
        }
        platform::check_output_target(output_path, {{"the key file", key_path.host}}, "writing the output picture");
        const tools::ShuffleKey key =
            tools::shuffle_key_from(common::read_key_file(key_path), command_line.operands[0]);
        const auto picture = tools::load_picture(input_path, short_input);
        tools::write_file_atomically(output_path, tools::shuffle_picture(picture, key),
                                     "writing the output picture");
    });
}
