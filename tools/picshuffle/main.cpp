// picshuffle: writes the shuffled picture for a key, the one that picmend
// with the same key turns back into the input; with --restore, turns a
// shuffled picture back as picmend does.
#include "common/key_file.h"
#include "platform/output_target.h"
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
    "Options:\n"
    "  --restore  restore INPUT instead of shuffling it: the same picture as\n"
    "             picmend makes with the same key, byte for byte\n"
    "  --pad      read a shorter INPUT as if zero bytes followed it\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
    const tools::ToolDescription tool{
        .name = "picshuffle",
        .usage = "picshuffle [--pad] KEYFILE INPUT OUTPUT\n"
                 "       picshuffle --restore [--pad] KEYFILE INPUT OUTPUT",
        .description = k_description,
        .options = {"--pad", "--restore"},
        .operand_counts = {3},
    };
    return tools::run_tool(tool, argc, argv, [](const tools::CommandLine& command_line) {
        const auto key_path = tools::host_path(command_line.operands[0]);
        const auto input_path = tools::host_path(command_line.operands[1]);
        const auto output_path = tools::host_path(command_line.operands[2]);
        const auto short_input = command_line.has_option("--pad") ? tools::ShortInput::pad_with_zeros
                                                                  : tools::ShortInput::refuse;
        // A key is irreplaceable: an output naming it is a slip of the keyboard.
        if (command_line.has_option("--restore")) {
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
