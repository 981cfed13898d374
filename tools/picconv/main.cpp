// picconv: shows a picture as a PNG image and makes a picture from an image.
#include <string>

#include "platform/host/output_target.h"
#include "tools/libraries/picture_io/conversion.h"
#include "tools/libraries/tool_support/command_line.h"
#include "tools/libraries/tool_support/host_files.h"

namespace {

// The help text that run_tool() gets through ToolDescription. The modes, options and defaults it
// states are carried out by main() below, so the two have to change together. Its file size
// follows from the layout: 320 x 256 pixels of 3 bytes are 245,760 bytes, and the 18 of the header
// make 245,778.
constexpr std::string_view k_description =
    "\n"
    "Converts between a picture and an image of 320 x 256 pixels.\n"
    "\n"
    "  to-png PICTURE OUT.png   writes an 8-bit RGB PNG of a picture\n"
    "  from-png IMAGE PICTURE   writes a picture of a PNG, JPEG or BMP image\n"
    "\n"
    "A picture is an uncompressed 24-bit TGA file (image type 2) of 320 x 256\n"
    "pixels stored as blue, green, red. to-png reads both row orders: with bit\n"
    "0x20 of the descriptor set the top row comes first, otherwise the bottom\n"
    "row; rows stored right to left (bit 0x10) are refused.\n"
    "\n"
    "from-png writes the picture header (18 bytes, no image id) and the rows\n"
    "from the bottom up, descriptor 0x00, 245,778 bytes in all: the order in\n"
    "which the cipher maps an image to its lines, so a picture shuffled, sent\n"
    "as an image and brought back with from-png restores. IMAGE is told by its\n"
    "content: a PNG of any colour type is read as its stored 8-bit RGB values,\n"
    "an alpha channel dropped; a JPEG's EXIF orientation is not applied: the\n"
    "pixels are taken as stored; a BMP must be uncompressed, of 24 or 32 bits a\n"
    "pixel. GIF, WebP, TIFF and run-length compressed TGA files are refused:\n"
    "convert them to PNG first. An image may have at most 16,384 pixels a side.\n"
    "\n"
    "The output is written as its name says: a PNG image when it ends in .png\n"
    "(in any case), else a picture, bottom row first unless --top-first. A JPEG\n"
    "name and the names of other image formats (.gif, .bmp, .webp, .tif, ...)\n"
    "are refused: JPEG would blur a shuffled picture's lines into each other.\n"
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
    // The handler refuses in order of cost: first what the command line alone shows, then the
    // output's name and target, then the input's content. The write comes last. operands[0] to [2]
    // are used without a test, which relies on the operand count of 3 declared above.
    return tools::run_tool(tool, argc, argv, [](const tools::CommandLine& command_line) {
        const std::string& mode = command_line.operands[0];
        if (mode != "to-png" && mode != "from-png") {
            throw tools::UsageError("unknown mode '" + mode + "': to-png or from-png");
        }
        // Both options act on an image that becomes a picture, so neither has a meaning here. The
        // message names the first option given, even when there are two.
        if (mode == "to-png" && !command_line.options.empty()) {
            throw tools::UsageError("option '" + command_line.options.front() + "' is one of from-png's");
        }
        const std::string& source = command_line.operands[1];
        const std::string& target = command_line.operands[2];
        // A file's own failures name its path in their detail: the
        // operation does not name it again.
        const std::string operation = "writing the output";
        // The kind follows from the target's name and not from the mode: the mode decides how the
        // input is read, this value how the output is written.
        const tools::OutputKind output_kind =
            tools::output_kind_for(target, tools::OutputContent::converted, operation);
        // This has to wait until the output kind is known: 'from-png --top-first photo.jpg
        // out.png' passes the check of the mode and is refused here.
        if (command_line.has_option("--top-first") && output_kind != tools::OutputKind::picture) {
            throw tools::UsageError("--top-first orders the rows of a picture, and " + target +
                                    " names a PNG image");
        }
        const auto input_path = tools::host_path(source);
        const auto output_path = tools::host_path(target);
        // The output never replaces the input: a --fit would lose the photo.
        platform::ProtectedFiles kept;
        kept.add("the input", input_path.host);
        // Checked before the input is read, so that a target that is refused costs no reading or
        // decoding.
        platform::check_output_target(output_path, kept, operation);
        const auto input = tools::read_input_file(input_path, tools::k_max_input_bytes,
                                                  "a picture or an image to convert", "reading the input");
        // In to-png mode no option can be set at this point, so the order is bottom_first and the
        // size rule goes unused.
        const auto size = command_line.has_option("--fit") ? tools::ImageSize::fit : tools::ImageSize::refuse;
        const auto order = command_line.has_option("--top-first") ? tools::RowOrder::top_first
                                                                  : tools::RowOrder::bottom_first;
        // Both modes meet in an RgbImage, so a single path encodes and writes the result.
        const tools::RgbImage image = mode == "to-png" ? tools::image_of_picture_file(input, source)
                                                       : tools::picture_image_from_file(input, source, size);
        // converted_file() has finished encoding before write_file_atomically() is entered, so a
        // failure to encode comes before the write starts.
        tools::write_file_atomically(output_path, tools::converted_file(image, output_kind, order), operation);
    });
}
