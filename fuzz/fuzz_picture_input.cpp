// Feeds arbitrary bytes to the tools' input reader, as picshuffle and the
// receive folder take a file: a PNG, JPEG or BMP image or a TGA file by its
// signature, else a picture; without fitting, then with it, and the row order
// of the picture it made (which is all of its image that depends on the
// input: the rest is the same copy of 320 x 256 pixels for every picture).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/picture_layout.h"
#include "fuzz/image_limits.h"
#include "platform/core/dos_error.h"
#include "tools/libraries/picture_io/picture_io.h"

namespace {

// Reads `file` under `image_size`; false when it is refused.
bool read(std::span<const std::uint8_t> file, tools::ImageSize image_size) {
    try {
        const tools::InputPicture picture = tools::picture_from_file(
            std::vector<std::uint8_t>(file.begin(), file.end()), "the input picture", "FUZZ",
            {.image_size = image_size, .short_input = tools::ShortInput::pad_with_zeros, .limits = fuzz::k_image_limits});
        // Whatever the input, a picture of the picture's size comes out.
        if (picture.bytes.size() != common::picture::k_file_bytes) {
            std::abort();
        }
        tools::picture_row_order(std::span(picture.bytes).first(common::picture::k_header_bytes),
                                 "the input picture");
        return true;
    } catch (const platform::DosError&) {
        // Unreadable images, wrong sizes and right-to-left TGA rows are refused.
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    // What the reader takes without fitting, it takes the same way with
    // fitting (a picture, or an image of the picture's size): only what it
    // refused is read again, to be fitted.
    if (!read(file, tools::ImageSize::refuse)) {
        read(file, tools::ImageSize::fit);
    }
    return 0;
}
