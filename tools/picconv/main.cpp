// picconv: shows a picture as a PNG image and makes a picture from an image.
#include <string>

#include "platform/host/output_target.h"
#include "tools/libraries/picture_io/conversion.h"
#include "tools/libraries/tool_support/command_line.h"
#include "tools/libraries/tool_support/host_files.h"

namespace {

constexpr std::string_view k_description =
    "\n"
    "Converts between a picture and an image of 320 x 256 pixels.\n"
    "\n"
    "  to-png PICTURE OUT.png   writes an 8-bit RGB PNG of a picture\n"
    "  from-png IMAGE PICTURE   writes a picture of a PNG or JPEG image\n"
    "\n"
    "A picture is an uncompressed 24-bit TGA file (image type 2) of 320 x 256\n"
    "pixels stored as blue, green, red. to-png reads both row orders: with bit\n"
    "0x20 of the descriptor set the top row comes first, otherwise the bottom\n"
    "row; rows stored right to left (bit 0x10) are refused.\n"
    "\n"
    "from-png writes the picture header (18 bytes, no image id) and the rows\n"
    "from the bottom up, descriptor 0x00, 245,778 bytes in all: the order in\n"
    "which the cipher maps an image to its lines, so a picture shuffled, sent\n"
    "as an image and brought back with from-png restores. A PNG of any colour\n"
    "type is read as its stored 8-bit RGB values, an alpha channel dropped. A\n"
    "JPEG's EXIF orientation is not applied: the pixels are taken as stored.\n"
    "The output file is replaced only once it is complete.\n"
    "\n"
    "Options of from-png:\n"
    "  --fit        take an image of any size: the largest centred part of\n"
    "               the picture's shape (5:4) is scaled to 320 x 256 by area\n"
    "               averaging in linear light; without it another size is\n"
    "               refused\n"
    "  --top-first  write the rows top first (descriptor 0x20); such a\n"
    "               picture, shuffled and sent as an image, will not restore\n"
    "\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
    const tools::ToolDescription tool{
        .name = "picconv",
        .usage = "picconv to-png PICTURE OUT.png\n       picconv from-png [--fit] [--top-first] IMAGE PICTURE",
        .description = k_description,
        .options = {"--fit", "--top-first"},
        .operand_counts = {3},
    };
    return tools::run_tool(tool, argc, argv, [](const tools::CommandLine& command_line) {
        const std::string& mode = command_line.operands[0];
        if (mode != "to-png" && mode != "from-png") {
            throw tools::UsageError("unknown mode '" + mode + "': to-png or from-png");
        }
        if (mode == "to-png" && !command_line.options.empty()) {
            throw tools::UsageError("option '" + command_line.options.front() + "' is one of from-png's");
        }
        const std::string& source = command_line.operands[1];
        const std::string& target = command_line.operands[2];
        const auto input_path = tools::host_path(source);
        const auto output_path = tools::host_path(target);
        // The output never replaces the input: a --fit would lose the photo.
        platform::ProtectedFiles kept;
        kept.add("the input", input_path.host);
        // A file's own failures name its path in their detail: the
        // operation does not name it again.
        platform::check_output_target(output_path, kept, "writing the output");
        const auto input = tools::read_input_file(input_path, tools::k_max_input_bytes,
                                                  "a picture or an image to convert", "reading the input");
        const auto size = command_line.has_option("--fit") ? tools::ImageSize::fit : tools::ImageSize::refuse;
        const auto order = command_line.has_option("--top-first") ? tools::RowOrder::top_first
                                                                  : tools::RowOrder::bottom_first;
        const auto output = mode == "to-png" ? tools::picture_to_png(input, source)
                                             : tools::image_to_picture(input, source, size, order);
        tools::write_file_atomically(output_path, output, "writing the output");
    });
}
