// sample_maker: draws the sample picture, a test card to shuffle and
// restore, and writes it as a picture file.
#include "tools/generators/sample_maker/test_card.h"
#include "tools/libraries/tool_support/command_line.h"
#include "tools/libraries/tool_support/host_files.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace {

// Draws the test card, encodes it as TGA and writes it to the path given as the one operand. main
// only describes the tool and supplies the work as a callback; run_tool's result becomes the exit
// status.
constexpr std::string_view k_description =
    "\n"
    "Writes the sample picture: a 320 x 256 test card as an uncompressed 24-bit\n"
    "TGA file that stores the bottom row first (descriptor 0x00), as the\n"
    "cipher maps an image, 245,778 bytes, the same every time.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    const tools::ToolDescription tool{
        .name = "sample_maker",
        .usage = "sample_maker OUTPUT.TGA",
        .description = k_description,
        .options = {},
        .operand_counts = {1},
    };
    return tools::run_tool(tool, argc, argv, [](const tools::CommandLine& command_line) {
        // The card is drawn and encoded while the arguments are evaluated, so the picture is
        // complete before writing starts.
        tools::write_file_atomically(tools::host_path(command_line.operands[0]),
                                     tools::encode_tga(tools::draw_test_card()), "writing the sample picture");
    });
}
