// picconv: shows a picture as a PNG image and makes a picture from one.
#include <string>

#include "platform/output_target.h"
#include "platform/dos_error.h"
#include "tools/picconv/conversion.h"
#include "tools/tool_support/command_line.h"
#include "tools/tool_support/host_files.h"
#include "tools/tool_support/tool_messages.h"

namespace {

constexpr std::string_view k_description =
    "\n"
    "Converts between a picture and a PNG image of 320 x 256 pixels.\n"
    "\n"
    "  to-png PICTURE OUT.png    writes an 8-bit RGB PNG of a picture\n"
    "  from-png IN.png PICTURE   writes a picture of a PNG image\n"
    "\n"
    "A picture is an uncompressed 24-bit TGA file (image type 2) of 320 x 256\n"
    "pixels stored as blue, green, red. Both origins are read: with bit 0x20 of\n"
    "the descriptor set the top row comes first, otherwise the bottom row. The\n"
    "pictures written have an 18-byte header with descriptor 0x20 (top row\n"
    "first) and no image id, 245,778 bytes in all, as picshuffle and picmend\n"
    "take them. A PNG of any colour type is read as its stored 8-bit RGB values;\n"
    "an alpha channel is dropped. The output file is replaced only once it is\n"
    "complete.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 bad command line.\n";

// Large enough for any PNG of a 320 x 256 image, however poorly compressed.
constexpr std::uint64_t k_max_input_bytes = 64ULL << 20;

}  // namespace

int main(int argc, char** argv) {
    const tools::ToolDescription tool{
        .name = "picconv",
        .usage = "picconv to-png PICTURE OUT.png\n       picconv from-png IN.png PICTURE",
        .description = k_description,
        .options = {},
        .operand_counts = {3},
    };
    return tools::run_tool(tool, argc, argv, [](const tools::CommandLine& command_line) {
        const std::string& mode = command_line.operands[0];
        if (mode != "to-png" && mode != "from-png") {
            throw tools::UsageError("unknown mode '" + mode + "': to-png or from-png");
        }
        const auto input_path = tools::host_path(command_line.operands[1]);
        const auto output_path = tools::host_path(command_line.operands[2]);
        const std::string& source = command_line.operands[1];
        const std::string operation = "reading " + source;
        platform::check_output_target(output_path, {}, "writing " + command_line.operands[2]);
        const tools::FilePrefix input = tools::read_file_prefix(input_path, k_max_input_bytes, operation);
        if (input.longer) {
            throw platform::DosError(tools::messages::k_file_too_large, operation,
                                     "more than 64 MiB; a 320 x 256 image is far smaller");
        }
        const auto output = mode == "to-png" ? tools::picture_to_png(input.bytes, source)
                                             : tools::png_to_picture(input.bytes, source);
        tools::write_file_atomically(output_path, output, "writing " + command_line.operands[2]);
    });
}
