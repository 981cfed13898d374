// Feeds arbitrary bytes to the tools' input reader, as picshuffle and the
// receive folder take a file: a PNG or JPEG image by its signature, else a
// picture; with and without fitting, and the image of what it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/picture_layout.h"
#include "platform/core/dos_error.h"
#include "tools/libraries/picture_io/picture_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    for (const tools::ImageSize image_size : {tools::ImageSize::refuse, tools::ImageSize::fit}) {
        try {
            const tools::InputPicture picture = tools::picture_from_file(
                std::vector<std::uint8_t>(file.begin(), file.end()), "the input picture", "FUZZ",
                {.image_size = image_size, .short_input = tools::ShortInput::pad_with_zeros});
            // Whatever the input, a picture of the picture's size comes out,
            // and its image is 320 x 256.
            if (picture.bytes.size() != common::picture::k_file_bytes) {
                std::abort();
            }
            const tools::RgbImage image = tools::image_of_picture(picture.bytes, "the input picture");
            if (image.width != common::picture::k_width || image.height != common::picture::k_height) {
                std::abort();
            }
        } catch (const platform::DosError&) {
            // Unreadable images, wrong sizes and right-to-left TGA rows are refused.
        }
    }
    return 0;
}
